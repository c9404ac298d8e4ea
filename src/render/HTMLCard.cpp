/*
 * Shows an HTML page in a card whose fixed height follows the height the page reports.
 * makeWebView() creates the view and routes its reports to applyHeight(), which limits them,
 * resizes the card and lays out its children. releasePage() and restorePage() drop and recreate
 * the view while the card keeps its last height. m_pageGeneration ties each report to the view
 * that sent it. zoom() opens the same bounded HTML in a FullScreenHTML, which the card must delete
 * itself.
 */
#include "render/HTMLCard.h"

#include "core/AssignIfChanged.h"
#include "core/LaterPass.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"
#include "render/FullScreenHTML.h"
#include "render/HTMLWebView.h"
#include "chrome/SymbolIcons.h"
#include "render/WebController.h"
#include "chrome/WindowControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
constexpr int HeaderHeight = 34;
constexpr double CornerRadius = 12;
} // namespace

// m_cut can compare lengths alone, because boundedPage() either returns the text unchanged or
// drops its tail.
HTMLCard::HTMLCard(const QString &html, double maxHeight, bool flush, ThemeStore &theme, LaterPass &later,
                   Handlers handlers, QWidget *parent, WebPage::Content content, Start start)
    : QWidget(parent)
    , m_html(boundedPage(html))
    , m_content(content)
    , m_cut(m_html.size() != html.size())
    , m_maxHeight(maxHeight)
    , m_flush(flush)
    , m_theme(theme)
    , m_later(later)
    , m_handlers(std::move(handlers))
    , m_controller(new WebController(this))
{
    setObjectName(QStringLiteral("htmlCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Otherwise the card starts as an empty frame, and restorePage() makes the view later.
    if (start == Start::withPage)
        makeWebView();
    // Without this row there is no copy or zoom button, so the code that uses them checks for
    // null.
    if (!m_flush && !isChromeless(m_html))
        buildHeaderRow();
    setFixedHeight(qRound(m_height));
    restyle();
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] {
        restyle();
        if (m_webView)
            m_webView->applyThemeKey(appearanceKey());
    });
}

void HTMLCard::makeWebView()
{
    // A report from a web view already let go, still on its way, is not the card's.
    const int generation = ++m_pageGeneration;
    // The lambda keeps the number its view was made with. A view made as 1 is let go at 2 and its
    // successor is 3, so a late height from the first finds 1 against 3 and is dropped.
    HTMLWebView::Handlers viewHandlers{m_handlers.onCommand, m_handlers.onFill, m_handlers.onAction,
                                       [this, generation](double height) {
                                           if (generation == m_pageGeneration)
                                               applyHeight(height);
                                       }};
    m_webView = new HTMLWebView(m_html, m_later, m_controller, std::move(viewHandlers), this, m_content);
    // Each new view needs this set; applyHeight() sets it again, as a new height can change what
    // clamped() returns.
    m_webView->setPassesScroll(!clamped());
    connect(m_webView, &QWebEngineView::loadFinished, this, [this] { emit pageLoaded(); });
    // The height kept from an earlier view holds the card's place until this one reports its own.
    m_measured = false;
    layoutChildren();
    // A child created after its parent is already on screen stays hidden until shown.
    m_webView->show();
}

// Lets the web view go but leaves m_height alone, so the cards around it do not move; paintEvent()
// still draws the background and frame. The member is cleared first, so nothing called from here
// on reaches the old view through it.
void HTMLCard::releasePage()
{
    if (!m_webView)
        return;
    HTMLWebView *gone = m_webView;
    m_webView = nullptr;
    m_controller->setWebView(nullptr);
    // Makes height reports still under way from the old view stale.
    ++m_pageGeneration;
    gone->hide();
    // Ends the loadFinished connection, so the old view can no longer cause pageLoaded().
    gone->disconnect(this);
    // Deletion is put off, so a release that starts inside one of the view's own signals does not
    // destroy it in the middle of that call.
    m_later.add(gone, [gone] { gone->deleteLater(); });
    update();
    emit pageChanged();
}

// Loads m_html from the start in a new view. With a view present it does nothing, and
// pageChanged() is not emitted.
void HTMLCard::restorePage()
{
    if (m_webView)
        return;
    makeWebView();
    emit pageChanged();
}

// The viewer's parent is the window, not the card, so it would otherwise outlive the card that
// opened it.
HTMLCard::~HTMLCard()
{
    if (m_viewer)
        m_viewer->deleteLater();
}

bool HTMLCard::isChromeless(const QString &html)
{
    // The marker counts wherever it stands in the page, an HTML comment included.
    return html.contains(QLatin1String("vantle:nochrome"));
}

QString HTMLCard::boundedPage(const QString &html)
{
    if (html.size() <= MaxPageChars)
        return html;
    qsizetype end = MaxPageChars;
    // Before a tag when one starts near the limit, so no tag is cut in two;
    // the engine closes whatever is left open.
    const qsizetype tag = html.lastIndexOf(u'<', end - 1);
    // Only a '<' within the last 65536 characters before the limit moves the cut. One 100
    // characters back is taken; one 70000 back is ignored and the cut stays at the limit, so a
    // long stretch without tags is not lost.
    if (tag > MaxPageChars - 64 * 1024)
        end = tag;
    // A character outside the basic plane takes two UTF-16 units. If the cut falls between them,
    // the first half is dropped too, rather than left as a broken character.
    if (end > 0 && html.at(end - 1).isHighSurrogate())
        --end;
    return html.left(end);
}

// Null for a card without a header row.
QAbstractButton *HTMLCard::zoomButton() const
{
    return m_windowControls ? m_windowControls->buttonWidget(WindowControls::Button::zoom) : nullptr;
}

void HTMLCard::buildHeaderRow()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("cardHeaderRow"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);
    // Only the third action, zoom, does anything; the first two are left empty.
    m_windowControls = new WindowControls(
        {}, {}, [this] { zoom(); }, 12, 8, m_header);
    row->addWidget(m_windowControls, 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_copyButton = new QToolButton(m_header);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyButton->setToolTip(tr("Copy"));
    m_copyButton->setCursor(Qt::PointingHandCursor);
    m_copyButton->setIconSize(QSize(12, 12));
    row->addWidget(m_copyButton, 0, Qt::AlignVCenter);
    connect(m_copyButton, &QToolButton::clicked, this, &HTMLCard::copy);
}

void HTMLCard::restyle()
{
    if (m_copyButton) {
        const Palette palette = m_theme.palette();
        const QColor tint
            = m_copied ? Color::fromHex(palette.accent) : Color::withOpacity(Color::fromHex(palette.plain), 0.85);
        m_copyButton->setIcon(
            SymbolIcons::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), tint, 12));
        const QColor surface = Color::withOpacity(Color::fromHex(palette.surface), 0.92);
        m_copyButton->setStyleSheet(
            QStringLiteral(
                "QToolButton { background: rgba(%1,%2,%3,%4); border: none; border-radius: 7px; padding: 6px; }")
                .arg(surface.red())
                .arg(surface.green())
                .arg(surface.blue())
                .arg(surface.alphaF()));
    }
    update();
}

// The limits apply in order, so a later one wins. With m_maxHeight 600, lying between
// MinimumHeight and MaxDrawnHeight, a report of 900 gives 600; a flush card skips that limit and
// is held only by MaxDrawnHeight.
void HTMLCard::applyHeight(double reported)
{
    double height = std::max(reported, MinimumHeight);
    if (!m_flush)
        height = std::min(height, m_maxHeight);
    height = std::min(height, MaxDrawnHeight);
    m_height = height;
    m_measured = true;
    if (m_webView)
        m_webView->setPassesScroll(!clamped());
    setFixedHeight(qRound(m_height));
    // Called directly because setFixedHeight() causes no resize event when the rounded height
    // stays the same.
    layoutChildren();
    emit cardHeightChanged();
}

void HTMLCard::copy()
{
    m_controller->copyTextFlashing(this, CopiedMs, [this](bool shown) { setCopied(shown); });
}

void HTMLCard::setCopied(bool copied)
{
    if (!assignIfChanged(m_copied, copied))
        return;
    restyle();
    emit copiedChanged();
}

void HTMLCard::zoom()
{
    // One viewer at a time: a second zoom while it exists does nothing.
    if (m_viewer)
        return;
    // The empty close action lets the dialog end itself, so finished() arrives and resets
    // m_zoomed.
    m_viewer = new FullScreenHTML(m_html, QStringLiteral("Output"), m_theme, {}, window(), m_content);
    m_viewer->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_viewer, &QDialog::finished, this, [this] {
        m_zoomed = false;
        emit zoomedChanged();
    });
    m_zoomed = true;
    emit zoomedChanged();
    // open() returns at once, so the state is set and announced before it, not after the viewer
    // closes.
    m_viewer->open();
}

QSize HTMLCard::sizeHint() const
{
    return {400, qRound(m_height)};
}

void HTMLCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void HTMLCard::layoutChildren()
{
    // One pixel on each side leaves the painted frame visible: a card of 400 by 200 gives the page
    // 398 by 198. A flush card has no frame and gives up nothing.
    const int inset = m_flush ? 0 : 1;
    const QRect area = rect().adjusted(inset, inset, -inset, -inset);
    if (m_webView)
        m_webView->setGeometry(area);
    if (m_webView && !m_flush) {
        // Rounded corners for the page too, so it stays inside the frame.
        QPainterPath path;
        // A radius of 11 inside the frame's 12 follows from that one-pixel inset and keeps the two
        // curves parallel.
        path.addRoundedRect(QRectF(0, 0, area.width(), area.height()), CornerRadius - 1, CornerRadius - 1);
        m_webView->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
    if (m_header) {
        m_header->setGeometry(0, 0, width(), HeaderHeight);
        // The header lies over the top 34 pixels of the page, and a newly made web view would
        // otherwise cover it.
        m_header->raise();
    }
}

void HTMLCard::paintEvent(QPaintEvent *)
{
    const Palette palette = m_theme.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = m_flush ? 0 : CornerRadius;
    // Half a pixel inwards puts the one-pixel pen on pixel centres, so the frame is sharp and not
    // cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, Color::fromHex(palette.background));
    if (!m_flush) {
        painter.setPen(QPen(Color::withOpacity(Color::fromHex(palette.accent), 0.25), 1));
        painter.drawPath(path);
    }
}
