/*
 * Asks for a screen name and a starting template in a window-modal dialog, then hands both to a
 * callback. The constructor builds the name field, the scrolling grid and the surrounding chrome
 * before it makes the cells, since those are parented to the grid and listed in m_cells. Resizes
 * of the scroll area reach layOutCells through the event filter, which places the cells again only
 * when the column count changes. A click on a cell ends in pick, while Cancel rejects without
 * running the callback.
 */
#include "design-screen/TemplatePickerSheet.h"

#include "chrome/AdaptiveGrid.h"
#include "chrome/SheetChrome.h"
#include "core/AssignIfChanged.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/TemplateCell.h"
#include "design/ScreenTemplate.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

TemplatePickerSheet::TemplatePickerSheet(CreateAction onCreate, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_onCreate(std::move(onCreate))
    , m_theme(theme)
{
    setObjectName(QStringLiteral("templatePicker"));
    setWindowTitle(QString::fromUtf8(Title));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(MinimumWidth, MinimumHeight);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    m_name = new QLineEdit(content);
    m_name->setObjectName(QStringLiteral("templatePickerName"));
    m_name->setPlaceholderText(QString::fromUtf8(NamePlaceholder));
    column->addWidget(m_name);

    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("templatePickerGrid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the grid follow the viewport's width, so its columns stretch and shrink with the sheet.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid = new QWidget;
    auto *gridColumn = new QVBoxLayout(m_grid);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    m_gridLayout = new QGridLayout;
    gridColumn->addLayout(m_gridLayout);
    // Takes up spare height below the cells, so that a short grid stays at the top.
    gridColumn->addStretch(1);
    m_gridLayout->setHorizontalSpacing(Spacing);
    m_gridLayout->setVerticalSpacing(Spacing);
    m_scroll->setWidget(m_grid);
    m_scroll->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    m_chrome = new SheetChrome(
        content, QString(), [this] { reject(); }, m_theme, this);
    m_chrome->titleLabel()->setText(QString::fromUtf8(Title));
    m_chrome->titleLabel()->setFont(SpecTextFonts::font(SpecTextStyle::title3, SpecFontWeight::bold));
    auto *cancel = new QPushButton(tr("Cancel"), m_chrome->header());
    cancel->setObjectName(QStringLiteral("templatePickerCancel"));
    // Push buttons in a dialog are auto-default; without this, Return in the name field could
    // trigger Cancel.
    cancel->setAutoDefault(false);
    m_cancel = cancel;
    if (auto *row = qobject_cast<QHBoxLayout *>(m_chrome->header()->layout()))
        row->addWidget(cancel, 0, Qt::AlignVCenter);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_chrome);

    auto *blank = makeCell(QString::fromLatin1(BlankIcon), QString::fromUtf8(BlankName), QString::fromUtf8(BlankBlurb));
    blank->setObjectName(QStringLiteral("template:blank"));
    connect(blank, &QAbstractButton::clicked, this, [this] { pick(nullptr); });
    for (const ScreenTemplate &entry : ScreenTemplate::all()) {
        auto *cell = makeCell(entry.icon, entry.name, entry.blurb);
        cell->setObjectName(u"template:"_qs + entry.id);
        // The click handler keeps this pointer after the loop, so the catalogue entries must stay
        // in place for as long as the sheet can be clicked.
        const ScreenTemplate *chosen = &entry;
        connect(cell, &QAbstractButton::clicked, this, [this, chosen] { pick(chosen); });
    }
    m_chrome->hideScrollingBackgrounds();
    resize(MinimumWidth, MinimumHeight);
    // A first placement; once the dialog's layout sizes the scroll area, the event filter counts
    // the columns again.
    layOutCells();
}

int TemplatePickerSheet::columnsFor(int width)
{
    // Three columns need 3 × 150 + 2 × 12 = 474 and four need 636, so a width of 488 holds three.
    return AdaptiveGrid::columnsFor(width, ColumnMinimum, Spacing);
}

QAbstractButton *TemplatePickerSheet::makeCell(const QString &icon, const QString &name, const QString &blurb)
{
    // The accent is read once here, so an existing cell keeps its icon tint when the theme
    // changes.
    auto *cell = new TemplateCell(icon, name, blurb, Color::fromHex(m_theme.palette().accent), m_grid);
    m_cells.append(cell);
    return cell;
}

void TemplatePickerSheet::layOutCells()
{
    // The scroll area's own width: its bar must not cost a column.
    const int columns = columnsFor(m_scroll->width());
    // m_columns starts at 0, so the first nonzero count places the cells; later resizes that keep
    // the count leave the grid alone.
    if (!assignIfChanged(m_columns, columns))
        return;
    AdaptiveGrid::place(*m_gridLayout, {m_cells.begin(), m_cells.end()}, columns);
}

bool TemplatePickerSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll && event->type() == QEvent::Resize)
        layOutCells();
    // The resize is only observed, not swallowed: the scroll area still has to handle it.
    return QDialog::eventFilter(watched, event);
}

void TemplatePickerSheet::pick(const ScreenTemplate *screenTemplate)
{
    // Exactly as typed: the tab trims it.
    const QString name = m_name->text();
    // Runs before accept(), so the sheet is still open during the callback. With an empty callback
    // a pick just closes the sheet.
    if (m_onCreate)
        m_onCreate(screenTemplate, name);
    accept();
}
