/*
 * Builds the shared frame of small fixed-size forms: a Cancel button on top, then the sections and
 * rows a subclass adds, all inside one content widget wrapped by the sheet chrome. Both Cancel and
 * the chrome's close callback end in reject. Colours come from one style sheet on the content
 * widget, which restyle rebuilds on a theme change and after each added section or row.
 */
#include "notebooks-screen/NotebookFormSheet.h"

#include "chrome/SheetChrome.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NotebookFormSheet::NotebookFormSheet(const QString &objectName, const QString &title, QSize size, ThemeStore &theme,
                                     QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setFixedSize(size);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("notebookForm"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 10, 20, 16);
    column->setSpacing(14);
    auto *top = new QHBoxLayout;
    m_cancel = new QPushButton(tr("Cancel"), content);
    m_cancel->setObjectName(QStringLiteral("sheetCancel"));
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could press
    // Cancel.
    m_cancel->setAutoDefault(false);
    m_cancel->setFlat(true);
    top->addWidget(m_cancel);
    top->addStretch(1);
    column->addLayout(top);
    m_form = content;
    m_formLayout = column;

    m_chrome = SheetChrome::fill(
        this, content, title, [this] { reject(); }, m_theme);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // restyle is virtual, so a theme change reaches a subclass's override.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &NotebookFormSheet::restyle);
}

void NotebookFormSheet::addSection(const QString &header, QWidget *content, const QString &footer,
                                   QLabel **headerLabel, QLabel **footerLabel)
{
    auto *section = new QWidget(m_form);
    section->setObjectName(QStringLiteral("formSection"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *head = new QLabel(header, section);
    head->setObjectName(QStringLiteral("sectionHeader"));
    layout->addWidget(head);
    content->setParent(section);
    layout->addWidget(content);
    auto *foot = new QLabel(footer, section);
    foot->setObjectName(QStringLiteral("sectionFooter"));
    foot->setWordWrap(true);
    // Text set later through footerLabel does not show a footer that began empty; the caller must
    // also make it visible.
    foot->setVisible(!footer.isEmpty());
    layout->addWidget(foot);
    m_formLayout->addWidget(section);
    if (headerLabel)
        *headerLabel = head;
    if (footerLabel)
        *footerLabel = foot;
    // Called from a subclass constructor, this already runs that subclass's override, which must
    // cope with widgets not made yet.
    restyle();
}

void NotebookFormSheet::addRow(QWidget *row)
{
    row->setParent(m_form);
    m_formLayout->addWidget(row);
    // Takes up spare height below the row, so sections belong before it; one added later would
    // land under the stretch.
    m_formLayout->addStretch(1);
    restyle();
}

void NotebookFormSheet::restyle()
{
    const Palette palette = m_theme.palette();
    QColor secondary = Color::fromHex(palette.plain);
    secondary.setAlphaF(0.65);
    // HexArgb keeps the alpha: a plain colour of #202020 becomes #a6202020.
    const QString dim = secondary.name(QColor::HexArgb);
    m_form->setStyleSheet(u"QLabel { color: %1; }"
                          u"QLineEdit, QPlainTextEdit { color: %2; background: %3; border: 1px solid %4;"
                          u" border-radius: 6px; padding: 6px; }"
                          u"QPushButton { color: %5; background: %3; border: 1px solid %4; border-radius: 6px;"
                          u" padding: 6px; }"
                          u"QPushButton:disabled { color: %1; }"
                          u"QPushButton#sheetCancel { border: none; background: transparent; padding: 0; }"_qs.arg(
                              dim, palette.plain, palette.surface, palette.border, palette.accent));
    for (auto *label : m_form->findChildren<QLabel *>(QStringLiteral("sectionHeader")))
        label->setFont(m_theme.font(0.75));
    for (auto *label : m_form->findChildren<QLabel *>(QStringLiteral("sectionFooter")))
        label->setFont(m_theme.font(0.75));
}
