/*
 * Builds the fixed frame of a window-modal editor dialog and leaves the content to subclasses. The
 * constructor puts an empty form into a sheet body, adds the problem line, and wraps the result in
 * the sheet chrome; sections and the title come afterwards through the protected methods. Cancel
 * and the chrome's callback both end in reject(), while Save is only stored here and not
 * connected. Theme changes are applied again through a connection to the store.
 */
#include "chrome/SettingsEditorSheet.h"

#include "chrome/EditorSheetBody.h"
#include "chrome/SheetChrome.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsPalette.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

SettingsEditorSheet::SettingsEditorSheet(const QString &objectName, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
{
    setObjectName(objectName);
    setFixedSize(SheetWidth, SheetHeight);
    setWindowModality(Qt::WindowModal);
    setPalette(settingsPalette(theme.palette()));
    m_form = new QWidget;
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(20, 12, 20, 16);
    m_formLayout->setSpacing(18);
    // This stretch stays the last item, so short forms keep their sections at the top.
    // addSection() relies on it being there.
    m_formLayout->addStretch(1);
    const EditorSheetBody body = EditorSheetBody::around(m_form);
    connect(body.cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_save = body.save;

    // Between the form and the buttons.
    m_problem = new QLabel(body.content);
    m_problem->setObjectName(QStringLiteral("saveProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setContentsMargins(16, 6, 16, 0);
    m_problem->hide();
    body.column->insertWidget(1, m_problem);

    m_chrome = SheetChrome::fill(
        this, body.content, QString(), [this] { reject(); }, theme);
    m_chrome->hideScrollingBackgrounds();
    // The receiver is the sheet, so the connection ends with it even if the store lives on. The
    // problem line needs its own call because its colour is fixed in the label's palette and does
    // not follow the sheet's.
    connect(&theme, &ThemeStore::themeChanged, this, [this] {
        setPalette(settingsPalette(m_theme.palette()));
        SettingsFormSection::setTextColor(m_problem, QColor(m_theme.palette().error));
    });
    SettingsFormSection::setTextColor(m_problem, QColor(m_theme.palette().error));
}

QLineEdit *SettingsEditorSheet::lineField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return edit;
}

void SettingsEditorSheet::addSection(QWidget *section)
{
    // The last index is the stretch's, so the section goes in just before it. With two sections
    // the count is 3, and the new one lands at index 2.
    m_formLayout->insertWidget(m_formLayout->count() - 1, section);
}

void SettingsEditorSheet::setTitle(const QString &title)
{
    m_chrome->titleLabel()->setText(title);
}

void SettingsEditorSheet::showProblem(const QString &problem)
{
    m_problem->setText(problem);
    m_problem->setVisible(!problem.isEmpty());
}
