/*
 * Lays out the browser's toolbar and page area and keeps them in step with the web controller, the
 * preview model and the theme. User input goes from the widgets to the controller or the model;
 * their change signals come back to the sync methods, each of which reads the full current state
 * and rewrites its part of the window. The constructor builds the widgets, connects them, then
 * runs applyTheme() and the sync methods once for the first state. Showing the view starts the
 * model's scan and load.
 */
#include "render/PreviewView.h"

#include "accounts/ServerStore.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "config/BrowserGuardrails.h"
#include "render/BlockedPage.h"
#include "render/PreviewModel.h"
#include "render/WebPage.h"
#include "render/WebPreview.h"
#include "render/WebSchemes.h"
#include "render/WebViewController.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QShowEvent>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QColor secondaryOf(const Palette &palette)
{
    QColor colour = Color::fromHex(palette.plain);
    colour.setAlphaF(0.6f);
    return colour;
}

// A lock claims only what is true: closed for https and for pages of this
// computer, open for plain http.
QString lockSymbol(const std::optional<QUrl> &url)
{
    // Any other scheme, and no URL at all, gives the closed lock.
    if (url && url->scheme() == u"http")
        return QStringLiteral("lock.open.fill");
    return QStringLiteral("lock.fill");
}
} // namespace

// m_web is declared before m_model and so is created first; the model is handed a reference to it.
PreviewView::PreviewView(ThemeStore &theme, ServerStore &server, BrowserGuardrails &guard, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_web(new WebViewController(guard, this))
    , m_model(new PreviewModel(*m_web, server, this))
{
    setObjectName(QStringLiteral("previewView"));
    // The widgets must exist before the connections below, which use them as senders and
    // receivers.
    build();
    connect(m_web, &WebViewController::urlStringChanged, this, [this] {
        showText(m_address, m_web->urlString());
        m_clear->setVisible(!m_web->urlString().isEmpty());
    });
    // textEdited fires only for the user's typing, not for text set from code, so the address
    // written by the handler above is not sent back to the controller.
    connect(m_address, &QLineEdit::textEdited, m_web, &WebViewController::setUrlString);
    connect(m_address, &QLineEdit::returnPressed, m_web, &WebViewController::go);
    connect(m_web, &WebViewController::canGoBackChanged, this, &PreviewView::syncToolbar);
    connect(m_web, &WebViewController::canGoForwardChanged, this, &PreviewView::syncToolbar);
    connect(m_web, &WebViewController::isLoadingChanged, this, &PreviewView::syncStatus);
    connect(m_web, &WebViewController::urlChanged, this, &PreviewView::syncStatus);
    connect(m_web, &WebViewController::blockedReasonChanged, this, &PreviewView::syncBlocked);
    // A scan may emit both signals, filesChanged first and still with the old choice; the rebuild
    // on selectedChanged then puts the new label on the menu.
    connect(m_model, &PreviewModel::filesChanged, this, &PreviewView::syncFiles);
    connect(m_model, &PreviewModel::selectedChanged, this, &PreviewView::syncFiles);
    // The served address decides whether the label or the file menu is visible, so the store is
    // followed here too.
    connect(&server, &ServerStore::urlChanged, this, &PreviewView::syncFiles);
    connect(m_back, &QToolButton::clicked, m_web, &WebViewController::back);
    connect(m_forward, &QToolButton::clicked, m_web, &WebViewController::forward);
    connect(m_reload, &QToolButton::clicked, m_model, [this] { m_model->reloadPage(); });
    connect(m_clear, &QToolButton::clicked, this, &PreviewView::clearAddress);
    connect(m_blocked, &BlockedPage::continueRequested, m_web, &WebViewController::continueAnyway);
    connect(m_blocked, &BlockedPage::goBackRequested, m_model, &PreviewModel::goBackFromBlock);
    connect(&m_theme, &ThemeStore::themeChanged, this, [this] {
        applyTheme();
        m_web->showPlaceholderIfBlank();
    });
    // Signals report only later changes, so the starting state is read by hand.
    applyTheme();
    syncToolbar();
    syncStatus();
    syncFiles();
    syncBlocked();
}

QToolButton *PreviewView::toolButton(const QString &symbol, const QString &name)
{
    auto *button = new QToolButton(this);
    button->setObjectName(name);
    // applyTheme() reads this property back to draw the icon in the theme's colour; until then the
    // button has none.
    button->setProperty("symbol", symbol);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    // A click leaves the keyboard focus where it was, in the page or the address field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void PreviewView::build()
{
    m_toolbar = new QWidget(this);
    // The object names here are the selectors of the style sheets in applyTheme(): a renamed
    // widget loses its colours.
    m_toolbar->setObjectName(QStringLiteral("previewToolbar"));
    m_toolbar->setAttribute(Qt::WA_StyledBackground);
    m_back = toolButton(QStringLiteral("chevron.left"), QStringLiteral("previewBack"));
    m_forward = toolButton(QStringLiteral("chevron.right"), QStringLiteral("previewForward"));
    m_reload = toolButton(QStringLiteral("arrow.clockwise"), QStringLiteral("previewReload"));
    m_status = new QLabel(m_toolbar);
    m_status->setObjectName(QStringLiteral("previewStatus"));

    // The box draws the rounded background around both the field and its clear button; the field
    // itself has no frame and a transparent background, so the two look like one control.
    m_addressBox = new QWidget(m_toolbar);
    m_addressBox->setObjectName(QStringLiteral("addressBox"));
    m_addressBox->setAttribute(Qt::WA_StyledBackground);
    m_address = new QLineEdit(m_addressBox);
    m_address->setObjectName(QStringLiteral("addressField"));
    m_address->setPlaceholderText(tr("Search or enter a URL"));
    m_address->setFrame(false);
    m_address->setFont(appFont(AppFont::systemMono, 11));
    m_clear = toolButton(QStringLiteral("xmark.circle.fill"), QStringLiteral("addressClear"));
    // toolButton() makes the button a child of the view; it belongs inside the address box.
    m_clear->setParent(m_addressBox);
    // Hidden until urlStringChanged brings a text that is not empty.
    m_clear->setVisible(false);
    auto *box = new QHBoxLayout(m_addressBox);
    box->setContentsMargins(8, 5, 8, 5);
    box->setSpacing(4);
    box->addWidget(m_address, 1);
    box->addWidget(m_clear);

    auto *row1 = new QHBoxLayout;
    row1->setSpacing(8);
    row1->addWidget(m_back);
    row1->addWidget(m_forward);
    row1->addWidget(m_status);
    row1->addWidget(m_addressBox, 1);
    row1->addWidget(m_reload);

    const QFont caption = appFont(AppFont::systemMono, 10);
    m_folder = new QLabel(m_toolbar);
    m_serverLabel = new QLabel(m_toolbar);
    m_serverLabel->setObjectName(QStringLiteral("liveServer"));
    m_serverLabel->setFont(caption);
    // Shown as it is, so an address with markup characters is not read as rich text.
    m_serverLabel->setTextFormat(Qt::PlainText);
    m_fileMenu = new QToolButton(m_toolbar);
    m_fileMenu->setObjectName(QStringLiteral("htmlFileMenu"));
    m_fileMenu->setFont(caption);
    m_fileMenu->setAutoRaise(true);
    m_fileMenu->setPopupMode(QToolButton::InstantPopup);
    m_fileMenu->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_fileMenu->setLayoutDirection(Qt::RightToLeft); // the chevron after the text
    m_fileMenu->setMenu(new QMenu(m_fileMenu));
    // The chevron icon from applyTheme() takes the place of the style's own menu arrow.
    m_fileMenu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *row2 = new QHBoxLayout;
    row2->setSpacing(4);
    row2->addWidget(m_folder);
    row2->addWidget(m_serverLabel);
    row2->addWidget(m_fileMenu);
    row2->addStretch();

    auto *rows = new QVBoxLayout(m_toolbar);
    rows->setContentsMargins(12, 8, 12, 8);
    rows->setSpacing(8);
    rows->addLayout(row1);
    rows->addLayout(row2);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    m_divider->setAttribute(Qt::WA_StyledBackground);

    auto *pageArea = new QWidget(this);
    auto *layers = new QStackedLayout(pageArea);
    // StackAll keeps the web view visible beneath the blocked page, so syncBlocked() only has to
    // show, raise or hide the cover. The default mode would show one layer at a time.
    layers->setStackingMode(QStackedLayout::StackAll);
    m_blocked = new BlockedPage(pageArea);
    layers->addWidget(m_blocked);
    layers->addWidget(new WebPreview(*m_web, pageArea));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_toolbar);
    column->addWidget(m_divider);
    column->addWidget(pageArea, 1);
    // A QWidget subclass paints a style sheet background only with this attribute; the
    // #previewView rule depends on it.
    setAttribute(Qt::WA_StyledBackground);
}

void PreviewView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor secondary = secondaryOf(palette);
    setStyleSheet(QStringLiteral("#previewView { background: %1; }").arg(palette.background));
    // HexArgb keeps the alpha that a plain name() would drop: a text colour of #aabbcc at 0.6
    // becomes #99aabbcc, since 0.6 of 255 is 153, or 99 in hex.
    m_toolbar->setStyleSheet(
        QStringLiteral("#previewToolbar { background: %1; } #addressBox { background: %1; border-radius: 6px; }"
                       " #addressField { background: transparent; color: %2; }"
                       " #liveServer, #htmlFileMenu { color: %3; }")
            .arg(palette.surface, palette.accent, secondary.name(QColor::HexArgb)));
    QColor divider = accent;
    divider.setAlphaF(0.3f);
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(divider.name(QColor::HexArgb)));
    // Each icon carries a full and a faded picture, and Qt picks by the enabled state, so
    // syncToolbar() need not touch the icons. The clear button is left out of the loop, as it has
    // its own colour and size.
    for (QToolButton *button : {m_back, m_forward, m_reload}) {
        const QString symbol = button->property("symbol").toString();
        QIcon icon;
        icon.addPixmap(SymbolIcons::pixmap(symbol, accent, 16, devicePixelRatioF()), QIcon::Normal);
        QColor faded = accent;
        faded.setAlphaF(0.3f);
        icon.addPixmap(SymbolIcons::pixmap(symbol, faded, 16, devicePixelRatioF()), QIcon::Disabled);
        button->setIcon(icon);
    }
    m_clear->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle.fill"), secondary, 14));
    m_clear->setIconSize(QSize(14, 14));
    m_folder->setPixmap(SymbolIcons::pixmap(QStringLiteral("folder"), secondary, 11, devicePixelRatioF()));
    m_fileMenu->setIcon(SymbolIcons::icon(QStringLiteral("chevron.down"), secondary, 10));
    m_fileMenu->setIconSize(QSize(10, 10));
    m_blocked->setThemePalette(palette);
    // The status picture has its colour drawn in, so a new palette needs a new picture.
    syncStatus();
}

void PreviewView::syncToolbar()
{
    m_back->setEnabled(m_web->canGoBack());
    m_forward->setEnabled(m_web->canGoForward());
}

void PreviewView::syncStatus()
{
    // Loading goes before the lock. The name is kept because statusSymbol() could not read it back
    // from the pixmap.
    m_statusSymbol = m_web->isLoading() ? QStringLiteral("circle.dotted") : lockSymbol(m_web->currentURL());
    m_status->setPixmap(SymbolIcons::pixmap(m_statusSymbol, secondaryOf(m_theme.palette()), 11, devicePixelRatioF()));
}

void PreviewView::syncFiles()
{
    const auto served = m_model->server().url();
    m_serverLabel->setVisible(served.has_value());
    m_fileMenu->setVisible(!served);
    if (served)
        m_serverLabel->setText(tr("Live server: ") + served->toString());
    // The label and the menu are rebuilt even while the served address hides them, so they are
    // current when the server goes away.
    m_fileMenu->setText(m_model->menuLabel());
    QMenu *menu = m_fileMenu->menu();
    // clear() deletes the actions the menu owns, and their connections go with them.
    menu->clear();
    const QList<QUrl> files = m_model->htmlFiles();
    if (files.isEmpty()) {
        // A disabled entry tells the user why there is nothing to pick.
        menu->addAction(tr("No HTML files yet"))->setEnabled(false);
        return;
    }
    const QStringList labels = m_model->htmlFileLabels();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QUrl file = files.at(i);
        // The action holds the file itself and not its index, so it still means the same file if
        // the list changes before the click.
        menu->addAction(labels.value(i), m_model, [this, file] { m_model->select(file); });
    }
}

void PreviewView::syncBlocked()
{
    const auto reason = m_web->blockedReason();
    // The text is set and the page raised before it is shown, so the cover does not appear with
    // the previous reason.
    if (reason) {
        m_blocked->setReason(*reason);
        m_blocked->raise();
    }
    m_blocked->setVisible(reason.has_value());
}

void PreviewView::clearAddress()
{
    // clear() emits no textEdited, so the controller has to be told in the next line or it would
    // keep the old address.
    m_address->clear();
    m_web->setUrlString(QString());
    m_clear->setVisible(false);
    m_address->setFocus();
}

void PreviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and are passed over. A show from within the program, such as a switch to this tab, rescans
    // and loads.
    if (!event->spontaneous())
        m_model->appear();
}
