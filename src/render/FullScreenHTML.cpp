/*
 * Builds a dialog with a header row above a web view and loads the themed page into it once. The
 * window controls and Escape meet in reject(), which either calls the owner's close action or ends
 * the dialog. Search and copy are handed to the WebController, whose copy callback comes back
 * through setCopied() to restyle(). restyle() reads the theme afresh and runs at construction, on
 * a theme change and when the copied mark changes.
 */
#include "render/FullScreenHTML.h"

#include "chrome/CssRgba.h"
#include "core/AssignIfChanged.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "render/HTMLWebView.h"
#include "chrome/SymbolIcons.h"
#include "render/WebController.h"
#include "render/WebPage.h"
#include "chrome/WindowControls.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

FullScreenHTML::FullScreenHTML(const QString &html, const QString &title, ThemeStore &theme,
                               std::function<void()> onClose, QWidget *parent, WebPage::Content content)
    : QDialog(parent)
    , m_html(html)
    , m_title(title)
    , m_onClose(std::move(onClose))
    , m_theme(theme)
    , m_controller(new WebController(this))
{
    setObjectName(QStringLiteral("fullScreenHTML"));
    setWindowTitle(title);
    setMinimumSize(700, 500);
    resize(900, 680);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("viewerHeaderRow"));
    // Has the background that restyle() puts in the style sheet drawn on this plain widget.
    m_header->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    // The first and third actions both close the viewer; the second is left empty.
    m_controls = new WindowControls([this] { closeViewer(); }, {}, [this] { closeViewer(); }, 12, 8, m_header);
    row->addWidget(m_controls);

    m_searchBox = new QWidget(m_header);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(8, 4, 8, 4);
    searchRow->setSpacing(5);
    m_searchIcon = new QToolButton(m_searchBox);
    // Serves as a picture only: disabled, it takes no clicks.
    m_searchIcon->setEnabled(false);
    m_searchIcon->setAutoRaise(true);
    m_searchIcon->setIconSize(QSize(12, 12));
    searchRow->addWidget(m_searchIcon);
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Search"));
    m_search->setFrame(false);
    searchRow->addWidget(m_search, 1);
    m_clear = new QToolButton(m_searchBox);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setAutoRaise(true);
    m_clear->setIconSize(QSize(12, 12));
    // The field starts empty and textChanged comes only with a change, so the button has to be
    // hidden by hand here.
    m_clear->setVisible(false);
    searchRow->addWidget(m_clear);
    row->addWidget(m_searchBox, 1);

    m_copyButton = new QToolButton(m_header);
    m_copyButton->setObjectName(QStringLiteral("copyButton"));
    m_copyButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_copyButton->setAutoRaise(true);
    m_copyButton->setIconSize(QSize(13, 13));
    row->addWidget(m_copyButton);
    column->addWidget(m_header);

    m_view = new QWebEngineView(this);
    m_page = new WebPage(m_view);
    // Set before loadHtml(), so the page loads under the chosen content mode.
    m_page->setContent(content);
    m_view->setPage(m_page);
    column->addWidget(m_view, 1);
    // Must also come after every header widget and m_page exist, since restyle() uses them all
    // without checking.
    restyle(); // the page's background is set before it loads
    // The HTML is themed only here. A later theme change recolours the header, the window and the
    // page's backdrop, but does not load the page again.
    m_page->loadHtml(HTMLWebView::themedHTML(m_html));
    m_controller->setWebView(m_view);

    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_clear->setVisible(!text.isEmpty()); });
    // The search runs on Return, not on each keystroke; typing only shows or hides the clear
    // button.
    connect(m_search, &QLineEdit::returnPressed, this, &FullScreenHTML::search);
    connect(m_clear, &QToolButton::clicked, this, [this] { m_search->clear(); });
    connect(m_copyButton, &QToolButton::clicked, this, &FullScreenHTML::copy);
    // The theme is held by reference and read again at every repaint, so it must outlive the
    // viewer.
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &FullScreenHTML::restyle);
}

// Goes through reject(), so the buttons and Escape behave alike.
void FullScreenHTML::closeViewer()
{
    reject();
}

// With a close action QDialog::reject() is not called: the dialog stays open and emits no
// finished() until the owner acts. Without one the dialog ends as usual, which HTMLCard relies on
// to learn that its viewer has closed.
void FullScreenHTML::reject()
{
    if (m_onClose)
        m_onClose();
    else
        QDialog::reject();
}

void FullScreenHTML::search()
{
    m_controller->find(m_search->text());
}

// The callback receives true or false for the copied mark, and CopiedMs (1400) is passed as its
// time.
void FullScreenHTML::copy()
{
    m_controller->copyTextFlashing(this, CopiedMs, [this](bool shown) { setCopied(shown); });
}

void FullScreenHTML::setCopied(bool copied)
{
    // An unchanged value stops here, so copiedChanged() is emitted only for a real change.
    if (!assignIfChanged(m_copied, copied))
        return;
    restyle();
    emit copiedChanged();
}

void FullScreenHTML::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor plain = Color::fromHex(palette.plain);
    const QColor accent = Color::fromHex(palette.accent);
    // The plain colour at 150 of 255, about 59 percent opacity, for the two search icons.
    const QColor secondary = QColor(plain.red(), plain.green(), plain.blue(), 150);
    // Opaque from the start, the window's own colour. A transparent page whose
    // body then paints a background of its own makes the web view switch from
    // drawing over the window to drawing under it, and on a real display only
    // a repaint of the window lets it through: until then the window's fill
    // hides the page.
    m_page->setBackgroundColor(Color::fromHex(palette.background));
    // The object name in the selector keeps this fill off the widgets inside the header; the
    // search box below does the same.
    m_header->setStyleSheet(
        QStringLiteral("#viewerHeaderRow { background: %1; }").arg(Color::hexString(Color::fromHex(palette.surface))));
    m_searchBox->setStyleSheet(QStringLiteral("#searchBox { background: %1; border-radius: 11px; }"
                                              "QLineEdit { background: transparent; color: %2; }")
                                   .arg(cssRgba(plain, 0.12), Color::hexString(plain)));
    m_searchIcon->setIcon(SymbolIcons::icon(QStringLiteral("magnifyingglass"), secondary, 12));
    m_clear->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), secondary, 12));
    const QColor copyTint = m_copied ? accent : plain;
    m_copyButton->setText(m_copied ? tr("Copied") : tr("Copy"));
    m_copyButton->setIcon(
        SymbolIcons::icon(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), copyTint, 13));
    m_copyButton->setStyleSheet(
        QStringLiteral("QToolButton { color: %1; font-weight: 600; border: none; }").arg(Color::hexString(copyTint)));
    // paintEvent() takes the window's fill from the theme, so the window must be repainted as
    // well.
    update();
}

void FullScreenHTML::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color::fromHex(m_theme.palette().background));
}
