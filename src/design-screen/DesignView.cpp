/*
 * Builds the Design tab and keeps it matched to the document store: a header above a stack of five
 * pages (flow, error, diagram, canvas, empty), with a floating toolbar on top. User input goes to
 * the tab model, or straight to the store for an added node; store signals come back through
 * viewChanged, which refreshes the header, then the page, canvas tint, inspector and toolbar. The
 * rendered screen has its own path: a changed root rebuilds it at once, a changed theme or palette
 * only after control has returned to the event loop.
 */
#include "design-screen/DesignView.h"

#include "chrome/Transition.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "design-screen/DesignCanvasPage.h"
#include "design-screen/SpecOverlayLayer.h"
#include "design-screen/InspectorView.h"
#include "design-screen/SpecRenderer.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/WireframeView.h"
#include "design-screen/DesignAlerts.h"
#include "design-screen/FloatingToolbar.h"
#include "design-screen/LayersView.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "render/MermaidView.h"
#include "chrome/SymbolIcons.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fixed tints that stay the same in every theme, unlike the colours read from the theme's palette.
const QColor Orange(255, 149, 0);
const QColor Blue(0, 122, 255);

// The parent must not be null: its pixel ratio decides how finely the pixmap is drawn.
QLabel *symbolLabel(const QString &symbol, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(SymbolIcons::pixmap(symbol, color, size, parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *textLabel(const QString &text, SpecTextStyle style, QWidget *parent,
                  std::optional<SpecFontWeight> weight = std::nullopt)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // titles, paths and errors verbatim
    label->setFont(SpecTextFonts::font(style, weight));
    label->setAlignment(Qt::AlignCenter);
    // Long paths and error texts break into lines; unwrapped, their full width would become the
    // page's minimum width.
    label->setWordWrap(true);
    return label;
}

// Factors for the theme's text colour. A label gets one by being recorded in m_fadedLabels, which
// applyTheme() walks; an unrecorded label keeps its ordinary colour.
constexpr double SecondaryOpacity = 0.6;
constexpr double TertiaryOpacity = 0.4;

QFont boldCaption()
{
    return SpecTextFonts::font(SpecTextStyle::caption, SpecFontWeight::bold);
}

} // namespace

// The pages, toolbar and alerts are built before the view's own handlers are connected, because
// those handlers use the widgets without checking for null. The model comes first of all, in the
// initialiser list, since the header's buttons connect to it.
DesignView::DesignView(UISpecStore &store, ProjectStore &project, ThemeStore &theme, SettingsStore &settings,
                       ImageFileCache &images, LaterPass &later, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_theme(theme)
    , m_settings(settings)
    , m_images(images)
    , m_later(later)
    , m_model(new DesignTabModel(store, project, this))
{
    setObjectName(QStringLiteral("designView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    m_content = new QStackedWidget(this);
    m_content->setObjectName(QStringLiteral("designContent"));
    m_flowView = makeFlowView();
    m_errorView = buildErrorView();
    m_diagramPage = new QWidget(m_content);
    m_diagramPage->setObjectName(QStringLiteral("designDiagram"));
    auto *diagramLayout = new QVBoxLayout(m_diagramPage);
    diagramLayout->setContentsMargins(0, 0, 0, 0);
    m_canvasPage = buildCanvasPage();
    m_emptyState = buildEmptyState();
    for (QWidget *page : {m_flowView, m_errorView, m_diagramPage, m_canvasPage, m_emptyState})
        m_content->addWidget(page);
    column->addWidget(m_content, 1);

    m_toolbar = makeToolbar();
    m_toolbar->setParent(this);
    // Starts hidden; showToolbar() brings it in once a screen is being edited.
    m_toolbar->hide();
    m_alerts = new DesignAlerts(*m_model, m_theme, this);
    addHistoryShortcuts();

    connect(m_model, &DesignTabModel::viewChanged, this, [this] {
        showHeader();
        showContent();
    });
    // A changed root also arrives as viewChanged, and first, because the model connected to the
    // store earlier. showContent() therefore still meets the old page in the canvas, and the new
    // page gets its tint in showRenderer() itself.
    connect(&store, &UISpecStore::rootChanged, this, &DesignView::showRenderer);
    connect(m_model, &DesignTabModel::showLayersChanged, this, &DesignView::showLayers);
    connect(&theme, &ThemeStore::themeChanged, this, &DesignView::applyTheme);
    // Signals report only changes, so these calls bring in the state the store and the theme
    // already had.
    showHeader();
    showRenderer();
    showContent();
    applyTheme();
}

// Makes a fresh set on each call, used by both the toolbar and the shortcuts so that a key and its
// button do the same. The functions hold this view's pointer and must not be called after it is
// gone.
DesignToolbarActions DesignView::toolbarActions()
{
    DesignToolbarActions actions;
    actions.onAdd = [this](std::function<SpecNode *()> make) { m_store.addNode(make); };
    actions.onUndo = [this] {
        // Called before the step, while the stack still shows the old state that is to fade out.
        animateContent(StepAnimationMs);
        m_model->undo();
    };
    actions.onRedo = [this] {
        animateContent(StepAnimationMs);
        m_model->redo();
    };
    actions.onLayers = [this] { m_model->setShowLayers(true); };
    actions.onSave = [this] { m_model->saveCurrent(); };
    actions.onSaveAs = [this] { m_model->promptSaveAs(); };
    actions.onDone = [this] { m_model->endEditing(); };
    return actions;
}

// Ctrl+Z and Ctrl+Shift+Z are the toolbar's Undo and Redo while it shows; a
// text field with focus keeps them for its own text.
void DesignView::addHistoryShortcuts()
{
    // The flag tells the direction: true for undo, false for redo.
    const std::pair<QKeySequence, bool> keys[] = {{QKeySequence(Qt::CTRL | Qt::Key_Z), true},
                                                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), false}};
    for (const auto &[sequence, undoing] : keys) {
        auto *shortcut = new QShortcut(sequence, this);
        // Works only while the focus is on this view or a widget inside it, so the keys stay free
        // for other parts of the window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        // The flag is copied under its own name because a structured binding cannot be captured
        // directly before C++20.
        connect(shortcut, &QShortcut::activated, this, [this, undoing = undoing] {
            if (!m_model->showsToolbar())
                return;
            // Kept in a local because step below refers into it; a reference into a temporary
            // would dangle by the time it is called.
            const DesignToolbarActions actions = toolbarActions();
            const auto &step = undoing ? actions.onUndo : actions.onRedo;
            // Asked at the moment of the key press, since the history changes between presses.
            const bool allowed = undoing ? m_store.canUndo() : m_store.canRedo();
            if (step && allowed)
                step();
        });
    }
}

// --- building ---

QWidget *DesignView::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("designHeader"));
    // Without this the header would not paint the surface colour that applyTheme() puts into its
    // palette.
    m_header->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(m_header);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    m_menuButton = new QToolButton(m_header);
    m_menuButton->setObjectName(QStringLiteral("designScreenMenu"));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_menuButton->setLayoutDirection(Qt::RightToLeft); // the chevron after the name
    m_menuButton->setAutoRaise(true);

    m_menuButton->setFont(SpecTextFonts::font(SpecTextStyle::headline));
    m_menu = new QMenu(m_menuButton);
    m_menu->setObjectName(QStringLiteral("designScreenMenuItems"));
    m_menuButton->setMenu(m_menu);
    // The entries are made anew at each opening, so they show the screen list and current file of
    // that moment.
    connect(m_menu, &QMenu::aboutToShow, this, &DesignView::fillScreenMenu);
    row->addWidget(m_menuButton);

    m_dirtyDot = new QWidget(m_header);
    m_dirtyDot->setObjectName(QStringLiteral("designDirtyDot"));
    m_dirtyDot->setFixedSize(7, 7);
    m_dirtyDot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(Orange.name()));
    row->addWidget(m_dirtyDot);
    // Takes the spare width, keeping the menu and dot at one end and the mode and edit buttons at
    // the other.
    row->addStretch(1);

    m_modeButton = new QPushButton(m_header);
    m_modeButton->setObjectName(QStringLiteral("designModeButton"));
    m_modeButton->setFont(boldCaption());
    connect(m_modeButton, &QPushButton::clicked, this, [this] {
        // Before the toggle, so that the fading picture is of the mode being left.
        animateContent(EditAnimationMs);
        m_model->toggleMode();
    });
    row->addWidget(m_modeButton);

    m_editButton = new QPushButton(tr("Edit"), m_header);
    m_editButton->setObjectName(QStringLiteral("designEditButton"));
    m_editButton->setFont(boldCaption());
    m_editButton->setIcon(SymbolIcons::icon(QStringLiteral("slider.horizontal.3"), Blue, 14));
    connect(m_editButton, &QPushButton::clicked, m_model, &DesignTabModel::beginEditing);
    row->addWidget(m_editButton);

    outer->addLayout(row);
    auto *divider = new QFrame(m_header);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    outer->addWidget(divider);
    return m_header;
}

QWidget *DesignView::buildEmptyState()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("designEmptyState"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(14);
    // This stretch and the one at the end share the spare height, which centres the column between
    // them.
    layout->addStretch(1);
    auto *symbol = symbolLabel(QStringLiteral("rectangle.3.group"), palette().color(QPalette::Highlight), 44, page);
    symbol->setObjectName(QStringLiteral("designEmptySymbol"));
    layout->addWidget(symbol);
    layout->addWidget(textLabel(tr("No native UI yet"), SpecTextStyle::title3, page, SpecFontWeight::bold));
    auto *explanation = textLabel(
        tr("Start from a template — login, list, settings, dashboard… — then edit within it.\n"
           "Or ask the agent, e.g. “agent design a login screen”.\n"
           "Screens are saved in the project's design/ folder and render here as real controls you can edit."),
        SpecTextStyle::subheadline, page);
    explanation->setObjectName(QStringLiteral("designEmptyText"));
    // Recorded rather than coloured here: applyTheme() sets the faded colour at the end of the
    // constructor and again at each theme change.
    m_fadedLabels.append({explanation, SecondaryOpacity});
    layout->addWidget(explanation);
    auto *command = textLabel(tr("Or run  ui new <name>  in the terminal."), SpecTextStyle::caption, page);
    m_fadedLabels.append({command, TertiaryOpacity});
    layout->addWidget(command);
    auto *import = textLabel(tr("Have an HTML page? Run  ui design <file.html>  to import it here and edit visually."),
                             SpecTextStyle::caption, page);
    m_fadedLabels.append({import, TertiaryOpacity});
    layout->addWidget(import);
    auto *button = new QPushButton(tr("New screen"), page);
    button->setObjectName(QStringLiteral("designNewScreen"));
    button->setFont(SpecTextFonts::font(SpecTextStyle::subheadline, SpecFontWeight::bold));
    button->setDefault(true); // the prominent look
    button->setIcon(SymbolIcons::icon(QStringLiteral("plus.rectangle"), palette().color(QPalette::ButtonText), 16));
    connect(button, &QPushButton::clicked, m_model, &DesignTabModel::promptNewScreen);
    layout->addSpacing(6);
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget *DesignView::buildErrorView()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("designSpecError"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(12);
    layout->addStretch(1);
    layout->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), Orange, 38, page));
    layout->addWidget(textLabel(tr("Spec error"), SpecTextStyle::headline, page));
    // Empty until showContent() fills in the store's error, just before it brings this page up.
    m_errorText = textLabel(QString(), SpecTextStyle::caption, page);
    m_errorText->setObjectName(QStringLiteral("designSpecErrorText"));
    m_fadedLabels.append({m_errorText, SecondaryOpacity});
    layout->addWidget(m_errorText);
    layout->addStretch(1);
    return page;
}

QWidget *DesignView::buildCanvasPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("designCanvasPage"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_canvas = new QScrollArea(page);
    m_canvas->setObjectName(QStringLiteral("designCanvas"));
    m_canvas->setFrameShape(QFrame::NoFrame);
    // Lets the page follow the viewport's size, so the screen spans the canvas; otherwise the
    // scroll area would leave it at its own size.
    m_canvas->setWidgetResizable(true);
    m_canvas->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The tab's own background shows through, under the page's tint.
    m_canvas->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_canvas, 1);
    auto *divider = new QFrame(page);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    m_inspectorDivider = divider;
    layout->addWidget(divider);
    m_inspectorPlace = new QWidget(page);
    m_inspectorPlace->setObjectName(QStringLiteral("designInspectorPlace"));
    // Caps the inspector, so that a long one cannot push the canvas out of the column; the canvas
    // has the stretch and takes whatever height remains.
    m_inspectorPlace->setMaximumHeight(InspectorMaxHeight);
    auto *placeLayout = new QVBoxLayout(m_inspectorPlace);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_inspectorPlace);
    // Divider and place stay hidden until showInspector() has a node for them.
    divider->hide();
    m_inspectorPlace->hide();
    return page;
}

// The floating toolbar, with the store's flags kept up to date.
QWidget *DesignView::makeToolbar()
{
    auto *toolbar = new FloatingToolbar(toolbarActions(), this, m_theme, m_settings);
    const auto showFlags = [this, toolbar] { toolbar->setFlags(m_store.dirty(), m_store.canUndo(), m_store.canRedo()); };
    // The toolbar is the context object, so these connections end with it and the lambda never
    // reaches a deleted toolbar.
    for (auto flag : {&UISpecStore::dirtyChanged, &UISpecStore::canUndoChanged, &UISpecStore::canRedoChanged})
        connect(&m_store, flag, toolbar, showFlags);
    // Once by hand, since a new toolbar has heard no signal yet.
    showFlags();
    return toolbar;
}

// The layers sheet while the model asks for it; closing it clears the flag.
void DesignView::showLayers()
{
    // A cleared flag opens nothing, and a sheet that is already open is not opened a second time.
    if (!m_model->showLayers() || m_layers)
        return;
    m_layers = new LayersView(m_theme, m_store, this);
    m_layers->setAttribute(Qt::WA_DeleteOnClose);
    // The flag must go back to false here: setting it to true again would otherwise be no change,
    // no signal would follow, and the sheet could not be reopened.
    connect(m_layers, &QDialog::finished, this, [this] { m_model->setShowLayers(false); });
    // Window-modal, and returns at once; the result arrives through finished.
    m_layers->open();
}

// The inspector's place below the canvas.
QWidget *DesignView::makeInspector(SpecNode &node)
{
    // Made without a parent; adding it to the place's layout in showInspector() gives it one.
    return new InspectorView(node, m_store, m_theme, m_images);
}

QWidget *DesignView::makeFlowView()
{
    return new WireframeView(m_store, m_theme, m_images, this);
}

// --- showing the store ---

void DesignView::showHeader()
{
    // Icons and style sheets carry fixed colour values, so they are made again on each call. That
    // is why applyTheme() calls this method as well.
    m_menuButton->setText(m_model->menuLabel());
    const QColor secondary = Color::withOpacity(Color::fromHex(m_theme.palette().plain), SecondaryOpacity);
    // The style sheet set next removes the button's own menu arrow, leaving this chevron as the
    // only one.
    m_menuButton->setIcon(SymbolIcons::icon(QStringLiteral("chevron.down"), secondary, 10));
    m_menuButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 2px; }"
                                               "QToolButton::menu-indicator { image: none; width: 0px; }")
                                    .arg(Color::fromHex(m_theme.palette().plain).name()));
    m_dirtyDot->setVisible(m_model->showsDirtyDot());
    m_modeButton->setVisible(m_model->showsModeButton());
    m_modeButton->setText(m_model->modeButtonText());
    // Flow mode takes the theme's accent, canvas mode the fixed blue; icon and text share the
    // choice.
    const QColor modeTint = m_model->modeButtonUsesAccent() ? Color::fromHex(m_theme.palette().accent) : Blue;
    m_modeButton->setIcon(SymbolIcons::icon(m_model->modeButtonSymbol(), modeTint, 14));
    m_modeButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 3px 10px; }").arg(modeTint.name()));
    m_editButton->setVisible(m_model->showsEditButton());
    m_editButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; padding: 3px 10px; }").arg(Blue.name()));
}

void DesignView::fillScreenMenu()
{
    // Also deletes the actions of the previous opening, which the menu owns, together with their
    // connections.
    m_menu->clear();
    const auto entries = m_model->menuEntries();
    const QColor ink = palette().color(QPalette::WindowText);
    // With no screens the section title is left out too, and the menu holds only the entry for a
    // new screen.
    if (!entries.isEmpty()) {
        m_menu->addSection(QString::fromUtf8(DesignTabModel::ScreensSectionText));
        for (const auto &entry : entries) {
            const QString symbol = entry.current ? QStringLiteral("checkmark") : QStringLiteral("doc");
            // Paths as they are: an "&" must not become a shortcut mark.
            QAction *action = m_menu->addAction(SymbolIcons::icon(symbol, ink, 14), QString(entry.path).replace(u'&', u"&&"_qs));
            // The real path, as the visible text may differ: "a&b.json" is stored there as
            // "a&&b.json".
            action->setData(entry.path);
            // A copy for the lambda, which runs after this method has returned and its entries are
            // gone.
            const QString path = entry.path;
            connect(action, &QAction::triggered, m_model, [this, path] { m_model->openScreen(path); });
        }
    }
    QAction *newScreen = m_menu->addAction(SymbolIcons::icon(QStringLiteral("plus"), ink, 14),
                                           QString::fromUtf8(DesignTabModel::NewScreenText));
    newScreen->setObjectName(QStringLiteral("designNewScreenAction"));
    connect(newScreen, &QAction::triggered, m_model, &DesignTabModel::promptNewScreen);
}

QWidget *DesignView::currentContent() const
{
    return m_content->currentWidget();
}

// Brings up the page the model names, then refreshes what depends on the same state. The steps
// after the switch run for each kind of content, so that leaving the canvas also takes down the
// inspector and the toolbar.
void DesignView::showContent()
{
    using Content = DesignTabModel::Content;
    switch (m_model->content()) {
    case Content::flow:
        m_content->setCurrentWidget(m_flowView);
        break;
    case Content::error:
        m_errorText->setText(m_store.error().value_or(QString()));
        m_content->setCurrentWidget(m_errorView);
        break;
    case Content::diagram:
        // Made when the first diagram is shown and reused for later ones, so a tab without
        // diagrams never creates the view.
        if (!m_mermaid) {
            m_mermaid = new MermaidView(m_diagramPage);
            m_diagramPage->layout()->addWidget(m_mermaid);
        }
        m_mermaid->setSource(m_store.diagramSource().value_or(QString()));
        m_content->setCurrentWidget(m_diagramPage);
        break;
    case Content::root:
        m_content->setCurrentWidget(m_canvasPage);
        break;
    case Content::empty:
        m_content->setCurrentWidget(m_emptyState);
        break;
    }
    // Without a root the canvas holds no page; the cast then gives null and the tint is skipped.
    if (auto *sheet = qobject_cast<DesignCanvasPage *>(m_canvas->widget()))
        sheet->setTint(canvasTint());
    showInspector();
    showToolbar();
}

QColor DesignView::canvasTint() const
{
    // The faint tint of the editing canvas.
    if (!m_store.editing())
        return Qt::transparent;
    return Color::withOpacity(Color::fromHex(m_theme.palette().plain), 0.02);
}

void DesignView::showRenderer()
{
    SpecNode *root = m_store.root();
    // The same living root node keeps its renderer. Only another root, or m_renderer set to null
    // beforehand, leads to a rebuild.
    if (m_renderer && m_renderer->nodeIfAlive() == root)
        return;
    // Later: the old tree may be the sender of what replaced it. It stays
    // a child meanwhile, so it never outlives the tab and its preview state.
    if (QWidget *old = m_canvas->takeWidget()) {
        old->hide();
        old->setParent(this);
        old->deleteLater();
    }
    m_renderer = nullptr;
    if (!root)
        return;
    // Has no parent until setWidget() below, which hands it to the scroll area.
    auto *page = new DesignCanvasPage;
    page->setTint(canvasTint());
    // Elements drawn at an offset, and the selection's handles, may leave the root's bounds.
    SpecOverlayLayer::markHost(page);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    m_renderer = new SpecRenderer(*root, m_model->state(), m_store, m_images);
    // The screen spans the canvas's width, as it would the device's; only
    // a screen that grows takes the height too.
    const bool grows = m_renderer->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag;
    // Expanding and MinimumExpanding carry the expand flag, Preferred and Fixed do not. A growing
    // screen gets the stretch and fills the height; another one sits at the top at its own height,
    // with the stretch added below taking the rest.
    layout->addWidget(m_renderer, grows ? 1 : 0, grows ? Qt::Alignment() : Qt::AlignTop);
    if (!grows)
        layout->addStretch(1);
    // Comes last because a scroll area expects its widget to have its layout already.
    m_canvas->setWidget(page);
}

void DesignView::showInspector()
{
    SpecNode *node = m_model->inspectedNode();
    // Called at each store change, so an unchanged node must leave the inspector alone; building
    // it anew would lose the focus and the text being typed. No node before and none now is also
    // nothing to do.
    if (node == m_inspectedNode && (!node || m_inspector))
        return;
    // Read before the node is replaced. Only going from no node to a node slides the place in;
    // selecting another node swaps the inspector where it stands.
    const bool wasShown = m_inspectedNode != nullptr;
    m_inspectedNode = node;
    if (m_inspector) {
        m_inspector->hide(); // out of the layout at once
        // Deleted later, since the change being handled may have come from a field of this very
        // inspector.
        m_inspector->deleteLater();
    }
    m_inspector = nullptr;
    m_inspectorDivider->setVisible(node);
    if (!node) {
        m_inspectorPlace->hide();
        return;
    }
    m_inspector = makeInspector(*node);
    m_inspectorPlace->layout()->addWidget(m_inspector);
    m_inspectorPlace->show();
    if (!wasShown) {
        // Its place in the column first, so that it slides into it.
        m_canvasPage->layout()->activate();
        Transition::enter(m_later, m_inspectorPlace, Transition::Edge::bottom, EditAnimationMs);
    }
}

void DesignView::showToolbar()
{
    const bool show = m_model->showsToolbar();
    // During a transition visibility does not tell the outcome: a toolbar fading out is still
    // visible, so a new request to show it has to go through and turn the fade round.
    if (show == m_toolbar->isVisible() && !Transition::isRunning(m_toolbar))
        return;
    if (show) {
        // Placed and raised before it appears, so it is not seen at an old position or under the
        // content.
        placeToolbar();
        m_toolbar->raise();
        Transition::enter(m_later, m_toolbar, Transition::Edge::none, EditAnimationMs);
    } else if (m_toolbar->isVisible()) {
        Transition::leave(m_later, m_toolbar, Transition::Edge::none, EditAnimationMs);
    }
}

void DesignView::placeToolbar()
{
    // The member is a plain QWidget pointer; the cast holds because makeToolbar() creates nothing
    // but a FloatingToolbar.
    static_cast<FloatingToolbar *>(m_toolbar)->settle();
}

// Recolours in place whatever can be recoloured: header, faded labels, icons and tint. The
// rendered screen cannot be, so it is queued for a rebuild at the end.
void DesignView::applyTheme()
{
    const Palette colours = m_theme.palette();
    QPalette bar = m_header->palette();
    bar.setColor(QPalette::Window, Color::fromHex(colours.surface));
    m_header->setPalette(bar);
    // Secondary and tertiary text: the theme's text colour faded.
    for (const auto &[label, opacity] : m_fadedLabels) {
        QPalette faded = label->palette();
        faded.setColor(QPalette::WindowText, Color::withOpacity(Color::fromHex(colours.plain), opacity));
        label->setPalette(faded);
    }
    showHeader();
    showContent();
    rebuildRendererLater();
}

void DesignView::animateContent(int durationMs)
{
    // A hidden tab has nothing on screen to fade, so the change is simply made.
    if (isVisible())
        Transition::fadeOutPicture(m_content, durationMs);
}

// --- events ---

void DesignView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The project's screens may have changed while the tab was away.
    m_model->refreshScreenList();
}

void DesignView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // After the base call, when the view has its new size, so the toolbar can settle within it.
    placeToolbar();
}

void DesignView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The palette can change without the theme store, for example with the system's colours, and
    // the elements need a rebuild then too.
    if (event->type() == QEvent::PaletteChange)
        rebuildRendererLater();
}

// Element views take their colours when built: a new theme builds them anew.
void DesignView::rebuildRendererLater()
{
    // Several requests make one rebuild: when a theme change also changes the palette, the first
    // request queues it and the second returns here. Without a renderer there is nothing to
    // recolour.
    if (!m_renderer || m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared first, so that a change arriving during the rebuild can queue another.
        m_rebuildQueued = false;
        // The root is usually the same node, and showRenderer() would keep its renderer; null gets
        // past that check. The old page is still in the canvas and is taken out there.
        m_renderer = nullptr;
        showRenderer();
    }, Qt::QueuedConnection);
}
