#include "chrome/SettingsEditorSheet.h"

#include "chrome/SheetChrome.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsPalette.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SettingsEditorSheet::SettingsEditorSheet(const QString &objectName, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
{
    setObjectName(objectName);
    setFixedSize(SheetWidth, SheetHeight);
    setWindowModality(Qt::WindowModal);
    setPalette(settingsPalette(theme.palette()));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_form = new QWidget;
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(20, 12, 20, 16);
    m_formLayout->setSpacing(18);
    m_formLayout->addStretch(1);
    scroll->setWidget(m_form);
    column->addWidget(scroll, 1);

    m_problem = new QLabel(content);
    m_problem->setObjectName(QStringLiteral("saveProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setContentsMargins(16, 6, 16, 0);
    m_problem->hide();
    column->addWidget(m_problem);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 12);
    auto *cancel = new QPushButton(tr("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    toolbar->addWidget(cancel);
    toolbar->addStretch(1);
    m_save = new QPushButton(tr("Save"), content);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    toolbar->addWidget(m_save);
    column->addLayout(toolbar);

    m_chrome = new SheetChrome(
        content, QString(), [this] { reject(); }, theme);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chrome);
    m_chrome->hideScrollingBackgrounds();
    connect(&theme, &ThemeStore::themeChanged, this, [this] {
        setPalette(settingsPalette(m_theme.palette()));
        SettingsFormSection::setTextColor(m_problem, QColor(m_theme.palette().error));
    });
    SettingsFormSection::setTextColor(m_problem, QColor(m_theme.palette().error));
}

void SettingsEditorSheet::addSection(QWidget *section)
{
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
