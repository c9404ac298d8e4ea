/*
 * Shows the project's screens as a scrollable map of cards, or a message when there are none.
 * Coming on screen, or a change of specs, version or theme while visible, loads the screens again
 * and builds a new content widget to replace the old one. Only the mark on the open card is
 * updated in place. Placing the cells, scrolling and resizing the viewport all lead to one step,
 * which has the grid build the previews near the visible area. A click just asks the store to open
 * the screen; the mark then follows from the store's signal.
 */
#include "design-screen/WireframeView.h"

#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/WireframeCard.h"
#include "design-screen/WireframeGrid.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "project/ProjectRoot.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr qreal SecondaryOpacity = 0.6;

QColor themeColour(const QString &hex, qreal opacity = 1)
{
    return Color::withOpacity(Color::fromHex(hex), opacity);
}

QLabel *label(const QString &text, SpecTextStyle style, const QColor &colour, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    // Titles and ids come from the specs, so markup in them has to show as typed and not be read
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(SpecTextFonts::font(style));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// One line, cut with an ellipsis at the card's width.
QLabel *captionLine(const QString &text, SpecTextStyle style, const QColor &colour, const char *name, bool bold = false)
{
    QLabel *line = label(text, style, colour, name);
    QFont font = line->font();
    // Weight comes before the cut below: bold glyphs are wider, and the ellipsis must be worked
    // out with the font that is drawn.
    font.setBold(bold);
    line->setFont(font);
    line->setAlignment(Qt::AlignHCenter);
    line->setText(line->fontMetrics().elidedText(text, Qt::ElideRight, WireframeCard::Width));
    // The label now holds the shortened text, so the tooltip is where the whole of it can be read.
    line->setToolTip(text);
    return line;
}

// Targets home.json and login give "→ home, login".
QString targetsLine(const QStringList &targets)
{
    QStringList names;
    for (const QString &target : targets)
        names.append(QString(target).remove(u".json"_qs));
    return u"\u2192 "_qs + names.join(u", "_qs);
}

} // namespace

WireframeView::WireframeView(UISpecStore &store, ThemeStore &theme, ImageFileCache &images, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_store(store)
    , m_images(images)
    , m_previewState(new SpecState(this))
    , m_previewStore(new UISpecStore(this))
{
    setObjectName(QStringLiteral("wireframeView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Hidden, the map waits: coming on screen reads everything anew anyway.
    const auto reloadIfShown = [this] {
        if (isVisible())
            reload();
    };
    connect(&store, &UISpecStore::availableSpecsChanged, this, reloadIfShown);
    connect(&store, &UISpecStore::versionChanged, this, reloadIfShown);
    connect(&store, &UISpecStore::currentFileChanged, this, &WireframeView::markOpenCard);
    // Colours are taken when the map is built.
    connect(&m_theme, &ThemeStore::themeChanged, this, reloadIfShown);
    // Gives the view some content before its first showing; the specs are not read until
    // showEvent.
    showContent(buildEmptyState());
}

void WireframeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    reload();
}

bool WireframeView::eventFilter(QObject *watched, QEvent *event)
{
    // While the empty state shows there is no scroll area, hence the null test first. The event is
    // only observed and still reaches the viewport.
    if (m_scroll && watched == m_scroll->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        buildCardsNearView();
    return QWidget::eventFilter(watched, event);
}

void WireframeView::reload()
{
    m_previewStore->setMode(DesignMode::canvas);
    // The old trees may still be drawn until their views go.
    if (m_trees)
        m_trees->deleteLater();
    m_trees = new QObject(this);
    m_screens = WireframeScreen::load(m_store.availableSpecs(), currentProjectRootPath(), m_trees);
    showContent(m_screens.isEmpty() ? buildEmptyState() : buildGrid());
}

void WireframeView::openScreen(const QString &id)
{
    m_store.openSpec(id);
}

void WireframeView::showContent(QWidget *content)
{
    // Later: a click on an old card may be what asked for the new map.
    if (m_content) {
        // Deletion waits for the event loop, so the old content is hidden now; a hidden widget
        // takes no room in the layout beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
}

QWidget *WireframeView::buildEmptyState()
{
    const Palette palette = m_theme.palette();
    // These are plain pointers to cards that are deleted with the old content, so the list must be
    // emptied before anything walks it again.
    m_cards.clear();
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("wireframeEmptyState"));
    auto *column = new QVBoxLayout(empty);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    column->addStretch(1);
    auto *symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("wireframeEmptySymbol"));
    symbol->setPixmap(SpecSymbols::pixmap(u"square.on.square.dashed"_qs, themeColour(palette.accent, 0.7), 42,
                                          devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    QLabel *title = label(tr("No screens to wireframe"), SpecTextStyle::headline, themeColour(palette.plain),
                          "wireframeEmptyTitle");
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    QLabel *detail = label(tr("Ask the agent for a multi-screen app (e.g. \u201Cdesign a login and home screen\u201D). "
                              "Each screen becomes its own .json, and buttons that navigate between screens draw "
                              "flow arrows here."),
                           SpecTextStyle::subheadline, themeColour(palette.plain, SecondaryOpacity),
                           "wireframeEmptyDetail");
    detail->setAlignment(Qt::AlignCenter);
    detail->setWordWrap(true);
    column->addWidget(detail);
    column->addStretch(1);
    m_empty = empty;
    m_scroll = nullptr;
    m_grid = nullptr;
    return empty;
}

QScrollArea *WireframeView::buildGrid()
{
    const Palette palette = m_theme.palette();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("wireframeScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette background = scroll->palette();
    background.setColor(QPalette::Window, Color::fromHex(palette.background));
    scroll->setPalette(background);
    scroll->viewport()->setAutoFillBackground(true);
    scroll->viewport()->setPalette(background);

    auto *grid = new WireframeGrid(m_theme);
    m_cards.clear();
    QList<QWidget *> cells;
    for (const WireframeScreen &screen : m_screens) {
        auto *card = new WireframeCard(screen, *m_previewState, *m_previewStore, m_theme, m_images);
        // The id is captured by value, because the loop's reference points into m_screens, which
        // the next reload replaces.
        connect(card, &WireframeCard::clicked, this, [this, id = screen.id] { openScreen(id); });
        m_cards.append(card);
        cells.append(buildCell(screen, card));
    }
    // Set before the grid gets its cells, since placing them signals buildCardsNearView, which
    // reads these pointers.
    m_scroll = scroll;
    m_grid = grid;
    m_empty = nullptr;
    // Whatever changes what the viewport shows: the cells' places, a scroll,
    // the viewport's size.
    connect(grid, &WireframeGrid::cellsPlaced, this, &WireframeView::buildCardsNearView);
    scroll->viewport()->installEventFilter(this);
    for (QScrollBar *bar : {scroll->horizontalScrollBar(), scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, &WireframeView::buildCardsNearView);
    grid->setCells(m_screens, cells, m_cards);
    scroll->setWidget(grid);
    // The new cards have not been told which file is open, and a rebuild does not make the store
    // signal it.
    markOpenCard();
    return scroll;
}

void WireframeView::buildCardsNearView()
{
    // setCells signals before the grid is put in the scroll area. Until then the grid's position
    // is not a scroll offset, so the call is dropped.
    if (!m_scroll || !m_grid || m_scroll->widget() != m_grid)
        return;
    const QSize seen = m_scroll->viewport()->size();
    // Scrolling moves the grid to negative coordinates, so negating its position gives the visible
    // corner. Scrolled down 300 in an 800 by 600 viewport, the view covers y 300 to 900, and the
    // area widened below covers y -300 to 1500.
    const QRect inView(-m_grid->pos(), seen);
    m_grid->buildCardsWithin(inView.adjusted(-seen.width(), -seen.height(), seen.width(), seen.height()));
}

QWidget *WireframeView::buildCell(const WireframeScreen &screen, WireframeCard *card)
{
    const Palette palette = m_theme.palette();
    auto *cell = new QWidget;
    cell->setObjectName(QStringLiteral("wireframeCell"));
    auto *column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(card, 0, Qt::AlignHCenter);
    // A screen without a title shows its id twice, here in bold and again on the line below.
    const QString caption = screen.title.isEmpty() ? screen.id : screen.title;
    column->addWidget(captionLine(caption, SpecTextStyle::caption, themeColour(palette.plain), "wireframeTitle", true));
    column->addWidget(captionLine(screen.id, SpecTextStyle::caption2, themeColour(palette.plain, SecondaryOpacity),
                                  "wireframeID"));
    if (!screen.targets.isEmpty())
        column->addWidget(captionLine(targetsLine(screen.targets), SpecTextStyle::caption2,
                                      themeColour(palette.accent, 0.8), "wireframeTargets"));
    return cell;
}

void WireframeView::markOpenCard()
{
    // The store may have no open file; then every card is unmarked, and the test before the
    // dereference is what allows that.
    const auto open = m_store.currentFile();
    for (WireframeCard *card : m_cards)
        card->setOpen(open && *open == card->screenID());
}
