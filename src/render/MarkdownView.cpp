/*
 * Shows a markdown file either as a rendered web page or as raw text, with a floating capsule
 * holding the edit and raw buttons. The constructor builds the two views, then the capsule, then
 * the surrounding bar and chrome, and last styles and loads them. rebuild is the single path for
 * content: it reads the file again and fills the view that m_showRaw selects. Toggling raw, a
 * theme change, a save in the editor and allowing remote content all end there, while restyle
 * handles colours and icons.
 */
#include "render/MarkdownView.h"

#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "core/DisplayName.h"
#include "render/MarkdownHTML.h"
#include "render/PlainTextEditorSheet.h"
#include "render/RemoteContentBar.h"
#include "render/WebPage.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
constexpr int ControlsInset = 10;
constexpr int ControlSymbolSize = 15;
constexpr int ControlButtonSize = 20;
constexpr int CapsuleVerticalPadding = 8;

// Makes a button of fixed size; restyle relies on that size when it works out the capsule's corner
// radius.
QToolButton *capsuleButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(ControlSymbolSize, ControlSymbolSize));
    button->setFixedSize(ControlButtonSize, ControlButtonSize);
    return button;
}
} // namespace

MarkdownView::MarkdownView(const QUrl &url, bool embedded, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_url(url)
    , m_embedded(embedded)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("markdownView"));
    const QString title = DisplayName::shown(QFileInfo(url.toLocalFile()).fileName());
    setWindowTitle(title);

    m_content = new QWidget;
    // Both builders need m_content, and the page must exist before the remote content bar is given
    // a reference to it. restyle and rebuild come last because they use the widgets made here.
    buildPages();
    buildControls();
    // Over the page, not in it: the bar never covers the document's start.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_remoteBar = new RemoteContentBar(*m_page, m_theme, body);
    // Permission alone does not refresh what is shown, so the document is loaded again once it is
    // given.
    connect(m_remoteBar, &RemoteContentBar::allowed, this, &MarkdownView::rebuild);
    column->addWidget(m_remoteBar);
    column->addWidget(m_content, 1);

    // An embedded view hands over an empty action in place of the one that dismisses it.
    m_chrome = SheetChrome::fill(
        this, body, title, embedded ? SheetChrome::Action{} : [this] { dismiss(); }, m_theme);
    if (!embedded)
        setMinimumSize(600, 460);

    // Besides the widget colours, the page has to be reloaded, since its HTML is generated with
    // the theme's CSS block inside.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, [this] {
        restyle();
        rebuild();
    });
    restyle();
    rebuild();
}

void MarkdownView::buildPages()
{
    m_stack = new QStackedLayout(m_content);
    m_webView = new QWebEngineView(m_content);
    // Parented to the web view, so the page is destroyed along with it.
    m_page = new WebPage(m_webView);
    // A file from the project: nothing remote until the user allows it, and
    // its links open in the browser.
    m_page->setContent(WebPage::Content::document);
    m_webView->setPage(m_page);
    m_stack->addWidget(m_webView);
    m_raw = new QTextEdit(m_content);
    m_raw->setObjectName(QStringLiteral("rawText"));
    m_raw->setReadOnly(true);
    m_raw->setAcceptRichText(false);
    m_raw->setFrameShape(QFrame::NoFrame);
    m_raw->setLineWrapMode(QTextEdit::WidgetWidth);
    // The standard padding inside the text, so the scroll bar keeps to the edge.
    m_raw->document()->setDocumentMargin(16);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(11);
    m_raw->setFont(fixedPitchFont(mono));
    m_stack->addWidget(m_raw);
}

// The floating capsule over the top-trailing corner.
void MarkdownView::buildControls()
{
    // A child of m_content but in none of its layouts, so it floats over the stacked views and has
    // to be positioned by placeControls.
    m_capsule = new QWidget(m_content);
    m_capsule->setObjectName(QStringLiteral("markdownControls"));
    m_capsule->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_capsule);
    row->setContentsMargins(14, CapsuleVerticalPadding, 14, CapsuleVerticalPadding);
    row->setSpacing(16);
    m_editButton = capsuleButton(QStringLiteral("editButton"), m_capsule);
    m_editButton->setToolTip(tr("Edit"));
    m_rawButton = capsuleButton(QStringLiteral("rawButton"), m_capsule);
    row->addWidget(m_editButton, 0, Qt::AlignVCenter);
    row->addWidget(m_rawButton, 0, Qt::AlignVCenter);
    connect(m_editButton, &QToolButton::clicked, this, &MarkdownView::edit);
    connect(m_rawButton, &QToolButton::clicked, this, [this] { setShowRaw(!m_showRaw); });
    // Lets eventFilter notice when the content is resized or shown, which is when the capsule
    // needs placing.
    m_content->installEventFilter(this);
}

QString MarkdownView::pageHTML(const QString &markdown)
{
    return MarkdownHTML::documentPage(markdown, themeCSSRootBlock());
}

// Returns something to display in every case: the file's text, the reader's own message for three
// of the outcomes, or a fixed text for the rest. A caller cannot tell a message from file content.
QString MarkdownView::fileText(const QUrl &url)
{
    ProjectFileReader::TextResult read = MarkdownHTML::readMarkdownFile(url.toLocalFile());
    switch (read.outcome) {
    case ProjectFileReader::Outcome::Read:
        // The move is written out because a member of a local object would otherwise be copied on
        // return.
        return std::move(read.text);
    case ProjectFileReader::Outcome::TooLarge:
    case ProjectFileReader::Outcome::NotAFile:
    case ProjectFileReader::Outcome::OutsideProject:
        return read.message();
    default:
        return QString::fromLatin1(UnreadableText);
    }
}

void MarkdownView::setShowRaw(bool raw)
{
    // An unchanged value causes no reload and no signal.
    if (raw == m_showRaw)
        return;
    m_showRaw = raw;
    // Runs after m_showRaw is set because the raw button's icon and tool tip depend on it;
    // listeners are told once the view has switched.
    restyle();
    rebuild();
    emit showRawChanged();
}

void MarkdownView::rebuild()
{
    const QString text = fileText(m_url);
    if (m_showRaw) {
        m_raw->setPlainText(text);
        m_stack->setCurrentWidget(m_raw);
    } else {
        // Counts page loads only; showing raw text leaves it unchanged.
        ++m_pageLoads;
        m_page->loadHtml(pageHTML(text));
        m_stack->setCurrentWidget(m_webView);
    }
    // Keeps the capsule above whichever view has just become current.
    m_capsule->raise();
}

void MarkdownView::edit()
{
    // A second request brings the open sheet forward instead of creating another.
    if (m_editor) {
        m_editor->raise();
        return;
    }
    // On each save the token is raised and announced first, then the view rereads the file, and
    // last the saved text is passed on.
    m_editor = new PlainTextEditorSheet(
        m_url.toLocalFile(),
        [this](const QString &savedText) {
            ++m_reloadToken;
            emit reloadTokenChanged();
            rebuild();
            emit sourceSaved(savedText);
        },
        m_theme, this);
    // Closing deletes the sheet, and the check of m_editor above depends on the pointer going null
    // with it.
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->setWindowModality(Qt::WindowModal);
    m_editor->open();
}

void MarkdownView::dismiss()
{
    // The signal goes out in either case, but only a top-level window closes itself; inside
    // another widget, hiding the view is left to whoever listens.
    emit dismissed();
    if (isWindow())
        close();
}

void MarkdownView::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor secondary = Color::withOpacity(Color::fromHex(palette.plain), 0.6);
    m_editButton->setIcon(SymbolIcons::icon(QStringLiteral("pencil"), secondary, ControlSymbolSize));
    // The icon and tool tip show the mode a click leads to, not the current one.
    m_rawButton->setIcon(SymbolIcons::icon(m_showRaw ? QStringLiteral("doc.richtext")
                                                     : QStringLiteral("chevron.left.forwardslash.chevron.right"),
                                           secondary, ControlSymbolSize));
    m_rawButton->setToolTip(m_showRaw ? tr("Show rendered") : tr("Show raw"));
    const QColor surface = Color::withOpacity(Color::fromHex(palette.surface), 0.85);
    // The radius is 8 + 20 / 2 = 18, half of the 36 that a button and its vertical padding take,
    // which rounds the ends fully. HexArgb keeps the alpha in the colour names; without it the
    // capsule would be opaque.
    m_capsule->setStyleSheet(
        QStringLiteral("QWidget#markdownControls { background: %1; border: 1px solid %2; border-radius: %3px; }"
                       " QToolButton { border: none; background: transparent; padding: 0; }")
            .arg(surface.name(QColor::HexArgb),
                 Color::withOpacity(Color::fromHex(palette.border), 0.6).name(QColor::HexArgb))
            .arg(CapsuleVerticalPadding + ControlButtonSize / 2));
    m_raw->setStyleSheet(
        QStringLiteral("QTextEdit#rawText { background: %1; color: %2; border: none; }"
                       " QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }"
                       " QScrollBar::handle:vertical { background: %3; border-radius: 4px; min-height: 24px; }"
                       " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(palette.background, palette.plain, palette.border));
    // No white flash before the page's own background arrives.
    m_page->setBackgroundColor(Color::fromHex(palette.background));
}

void MarkdownView::placeControls()
{
    // The capsule must have its final size before its width is used. One 84 wide in content 800
    // wide lands at x = 800 - 84 - 10 = 706.
    m_capsule->adjustSize();
    m_capsule->move(m_content->width() - m_capsule->width() - ControlsInset, ControlsInset);
    m_capsule->raise();
}

bool MarkdownView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeControls();
    // The event is passed on, so watching m_content does not stop its own handling.
    return QWidget::eventFilter(watched, event);
}

QSize MarkdownView::sizeHint() const
{
    return m_embedded ? QWidget::sizeHint() : QSize(820, 680);
}

QSize MarkdownView::minimumSizeHint() const
{
    // Zero lets the host shrink an embedded view freely; the other size repeats the minimum set in
    // the constructor, so the two should change together.
    return m_embedded ? QSize(0, 0) : QSize(600, 460);
}

PlainTextEditorSheet *MarkdownView::editorSheet() const
{
    return m_editor;
}
