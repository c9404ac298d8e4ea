/*
 * Lays out a dialog with a search field above a scrolling list of icon groups, and reports the
 * chosen symbol through a callback. Each change of the search text rebuilds the whole list from
 * the catalogue, so the list keeps no state of its own beyond the symbol to highlight. A click on
 * a tile runs the callback and accepts the dialog, while Done and the close control of the chrome
 * reject it. The search field, the scroll area and the chrome must exist before the list is first
 * built.
 */
#include "design-screen/IconPickerSheet.h"

#include "chrome/SheetChrome.h"
#include "design-screen/IconTile.h"
#include "design-screen/IconTileGrid.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTextFonts.h"
#include "theme/Color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The theme is kept by reference and has to outlive the sheet. A sheet made directly with this
// constructor is not deleted on closing; present() adds that.
IconPickerSheet::IconPickerSheet(const QString &current, PickAction onPick, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_current(current)
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("iconPickerSheet"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(MinimumSide, MinimumSide);
    setWindowTitle(tr(TitleText));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // searchRow() also sets m_search, which query() and showCategories() read without a null
    // check.
    column->addWidget(searchRow());
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QStringLiteral("iconCategories"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll, 1);

    m_chrome = new SheetChrome(
        content, tr(TitleText), [this] { closeSheet(); }, m_theme, this);
    m_chrome->titleLabel()->setFont(SpecTextFonts::font(SpecTextStyle::title3, SpecFontWeight::bold));
    m_done = new QPushButton(tr(DoneText), m_chrome->header());
    m_done->setObjectName(QStringLiteral("iconPickerDone"));
    // Without this, Enter in the search field would press Done and close the sheet.
    m_done->setAutoDefault(false);
    m_done->setFlat(true);
    m_done->setFont(SpecTextFonts::font(SpecTextStyle::body, SpecFontWeight::semibold));
    m_done->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                              .arg(Color::fromHex(m_theme.palette().accent).name()));
    m_chrome->header()->layout()->addWidget(m_done);
    connect(m_done, &QPushButton::clicked, this, &IconPickerSheet::closeSheet);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_chrome);

    // The first list is built by hand, because an empty search field has sent no change signal. It
    // comes after the chrome is made, since showCategories() calls into it.
    showCategories();
    connect(m_search, &QLineEdit::textChanged, this, &IconPickerSheet::showCategories);
}

QColor IconPickerSheet::secondaryText() const
{
    return Color::withOpacity(Color::fromHex(m_theme.palette().plain), 0.6);
}

QString IconPickerSheet::secondaryTextStyle() const
{
    return QStringLiteral("color: %1;").arg(InspectorFields::css(secondaryText()));
}

// open() returns at once, so the result of the choice arrives only through onPick. The returned
// pointer is valid until the sheet is closed, as closing deletes it.
IconPickerSheet *IconPickerSheet::present(QWidget *parent, ThemeStore &theme, const QString &current, PickAction onPick)
{
    auto *sheet = new IconPickerSheet(current, std::move(onPick), theme, parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QWidget *IconPickerSheet::searchRow()
{
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("iconSearchRow"));
    row->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background on the row itself; a bare declaration would also apply
    // to the label and the field inside it. An alpha of 31 out of 255 is about 12 % opacity.
    row->setStyleSheet(QStringLiteral("#iconSearchRow { background: rgba(128, 128, 128, 31); border-radius: 8px; }"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *glass = new QLabel(row);
    glass->setPixmap(SpecSymbols::pixmap(QStringLiteral("magnifyingglass"), secondaryText(), 14, devicePixelRatioF()));
    layout->addWidget(glass);
    m_search = new QLineEdit(row);
    m_search->setObjectName(QStringLiteral("iconSearch"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(tr(SearchPlaceholder));
    m_search->setStyleSheet(QStringLiteral("background: transparent;"));
    // The placeholder colour is set through the palette, on a copy that is then assigned back, as
    // palette() returns a const reference.
    QPalette hint = m_search->palette();
    hint.setColor(QPalette::PlaceholderText, secondaryText());
    m_search->setPalette(hint);
    layout->addWidget(m_search, 1);
    return row;
}

QString IconPickerSheet::query() const
{
    return m_search->text();
}

void IconPickerSheet::setQuery(const QString &query)
{
    // If the text differs from the present one, textChanged rebuilds the list before this call
    // returns.
    m_search->setText(query);
}

void IconPickerSheet::pick(const QString &symbol)
{
    // The callback may be empty. It runs before accept(), so the value is already stored when the
    // dialog reports that it has finished.
    if (m_onPick)
        m_onPick(symbol);
    accept();
}

void IconPickerSheet::closeSheet()
{
    reject();
}

// Builds a complete new list and swaps it into the scroll area. The search field lies outside that
// list, so it keeps its focus and cursor while the user types.
void IconPickerSheet::showCategories()
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("iconCategoryList"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    const QList<IconCategory> shown = filtered();
    if (shown.isEmpty()) {
        auto *line = new QLabel(IconCatalogue::noMatchText(query()), list);
        line->setObjectName(QStringLiteral("iconNoMatch"));
        // The line quotes the query, and plain text keeps input such as "<b>" visible instead of
        // reading it as markup.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(SpecTextFonts::font(SpecTextStyle::caption));
        line->setStyleSheet(secondaryTextStyle());
        column->addWidget(line);
    }
    for (const IconCategory &category : shown)
        column->addWidget(categorySection(category));
    // The stretch takes the spare height, so a few remaining groups stay at the top and are not
    // spread out.
    column->addStretch(1);
    // takeWidget() passes ownership to the caller, so the old list with its tiles is deleted here.
    // On the first call it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(list);
    // Repeated after each swap, because every rebuild installs a new list widget.
    m_chrome->hideScrollingBackgrounds();
}

QWidget *IconPickerSheet::categorySection(const IconCategory &category)
{
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("iconCategory"));
    section->setProperty("title", category.title);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QLabel(category.title, section);
    title->setTextFormat(Qt::PlainText);
    title->setFont(SpecTextFonts::font(SpecTextStyle::caption, SpecFontWeight::bold));
    title->setStyleSheet(secondaryTextStyle());
    column->addWidget(title);
    auto *grid = new IconTileGrid(section);
    for (const QString &symbol : category.symbols) {
        // The comparison is exact, so a current name that is not in the catalogue leaves every
        // tile unselected. The tile has no parent yet; addTile() gives it one.
        auto *tile = new IconTile(symbol, symbol == m_current);
        // The symbol is captured by value, since the category belongs to a list that is gone once
        // showCategories() returns.
        connect(tile, &IconTile::clicked, this, [this, symbol] { pick(symbol); });
        grid->addTile(tile);
    }
    column->addWidget(grid);
    return section;
}

// The search goes through all levels below the list, as tiles sit inside grids inside sections.
// The pointers are good only until the next change of the query, which deletes the tiles.
QList<IconTile *> IconPickerSheet::tiles() const
{
    return m_scroll->widget() ? m_scroll->widget()->findChildren<IconTile *>() : QList<IconTile *>();
}

QLabel *IconPickerSheet::noMatchLabel() const
{
    return m_scroll->widget() ? m_scroll->widget()->findChild<QLabel *>(QStringLiteral("iconNoMatch")) : nullptr;
}
