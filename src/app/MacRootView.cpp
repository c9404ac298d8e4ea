#include "app/MacRootView.h"

#include "app/AccountMenuButton.h"
#include "app/AppServices.h"
#include "app/AppSettingsPages.h"
#include "app/ProviderStatusView.h"
#include "app/UsageBadge.h"
#include "app/FileTabStrip.h"
#include "app/MainWindowModel.h"
#include "app/MainWindowToolbar.h"
#include "app/SidePanel.h"
#include "render/FullScreenHTML.h"
#include "runtime/ConversationDispatcher.h"
#include "app/PlaceholderScreen.h"
#include "conversation-model/Speaker.h"
#include "voice/VoiceOutput.h"
#include "conversation-screen/TerminalView.h"
#include "app/RouteRail.h"
#include "bridges-screen/TerminalPanelView.h"
#include "chrome/ResizeHandle.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "accounts/AccountStore.h"
#include "design-screen/DesignView.h"
#include "design/UISpecStore.h"
#include "project/AppRouter.h"
#include "project/ProjectRoot.h"
#include "accounts/ServerStore.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "accounts/UsageStore.h"
#include "render/PreviewView.h"
#include "settings/SettingsView.h"
#include "workspace/UnsavedEdits.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLayout>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

enum ContentPage { ConversationPage, PreviewPage, DesignPage, SettingsPage, FileTabPage };

QString panelTitle(MacPanel panel)
{
    switch (panel) {
    case MacPanel::files:
        return MacRootView::tr("Files");
    case MacPanel::sourceControl:
        return MacRootView::tr("Source Control");
    case MacPanel::devices:
        return MacRootView::tr("Devices");
    case MacPanel::assets:
        return MacRootView::tr("Assets");
    }
    return {};
}

} // namespace

MacRootView::MacRootView(ConversationServices services, MainWindowViews views, QWidget *parent, ThemeStore *given)
    : QWidget(parent)
    , m_views(std::move(views))
    , m_theme(given              ? *given
              : m_views.services ? m_views.services->theme()
                                 : *m_views.theme)
    , m_model(new MainWindowModel(*services.router, services.settings->defaults(), this))
    , m_chatVM(new TerminalViewModel(std::move(services), this))
{
    setObjectName(QStringLiteral("macRootView"));
    ThemeStore &theme = m_theme;
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *rail = new RouteRail(*m_model, theme, this);
    connect(rail, &RouteRail::newConversationRequested, this, &MacRootView::startNewConversation);
    outer->addWidget(rail);

    // The detail area: the toolbar across the top, below it the side panel
    // with its handle and the main column.
    auto *detail = new QWidget(this);
    auto *detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    outer->addWidget(detail, 1);
    m_toolbar = new MainWindowToolbar(theme, detail);
    connect(m_toolbar, &MainWindowToolbar::helpRequested, this, [this] { runHelpAction(); });
    connect(m_toolbar, &MainWindowToolbar::newConversationRequested, this, &MacRootView::startNewConversation);
    detailLayout->addWidget(m_toolbar);
    addToolbarStatus(theme);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    detailLayout->addLayout(body, 1);
    m_sidePanel = new SidePanel(theme, detail);
    connect(m_sidePanel, &SidePanel::closeRequested, this, [this] { m_model->setPanel(std::nullopt); });
    body->addWidget(m_sidePanel);
    m_resizeHandle = new ResizeHandle(
        Qt::RightEdge, [this] { return m_model->panelWidth(); },
        [this](double width) { m_model->setPanelWidth(width); }, MainWindowModel::MinPanelWidth,
        MainWindowModel::MaxPanelWidth, detail);
    body->addWidget(m_resizeHandle);

    auto *mainColumn = new QWidget(detail);
    auto *mainLayout = new QVBoxLayout(mainColumn);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    body->addWidget(mainColumn, 1);

    auto *column = new QWidget(mainColumn);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_fileTabs = new FileTabStrip(*m_model, theme, column);
    columnLayout->addWidget(m_fileTabs);
    m_fileTabsDivider = new QWidget(column);
    m_fileTabsDivider->setObjectName(QStringLiteral("fileTabsDivider"));
    m_fileTabsDivider->setAttribute(Qt::WA_StyledBackground);
    m_fileTabsDivider->setFixedHeight(1);
    const auto paintDivider = [this, store = &theme] {
        m_fileTabsDivider->setStyleSheet(
            QStringLiteral("#fileTabsDivider { background: %1; }").arg(store->palette().border));
    };
    connect(&theme, &ThemeStore::appearanceChanged, m_fileTabsDivider, paintDivider);
    paintDivider();
    columnLayout->addWidget(m_fileTabsDivider);
    m_contentStack = new QStackedWidget(column);
    m_contentStack->setObjectName(QStringLiteral("content"));
    m_contentStack->setMinimumSize(560, 480);
    // The content asks for no more than its minimum height, so that a short
    // window takes the room from it first and the terminal below keeps its
    // chosen height as long as the content can give.
    m_contentStack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // The one speaker of Read aloud and the speech row; speech goes through the conversation's voice output.
    QPointer<VoiceOutput> voice(m_views.voiceOutput);
    auto *speaker = new Speaker(
        [this](const QString &text, bool force) {
            if (m_chatVM->services().speak)
                m_chatVM->services().speak(text, force);
        },
        [voice] {
            if (voice)
                voice->stop();
        },
        this);
    if (voice) {
        connect(voice, &VoiceOutput::isSpeakingChanged, speaker,
                [speaker, voice] { speaker->setSpeaking(voice->isSpeaking()); });
        connect(voice, &VoiceOutput::audioErrorChanged, speaker,
                [speaker, voice] { speaker->setAudioError(voice->audioError()); });
        speaker->setAudioError(voice->audioError());
    }
    // Every avatar shares the program's pokes and voice; a window built
    // without the program's services has its screen keep its own.
    std::optional<MascotLinks> mascot;
    if (m_views.services)
        mascot.emplace(
            MascotLinks{m_views.services->mascotPoke(), m_views.services->mascotVoice(), m_chatVM->settings()});
    ImageFileCache *images = m_views.services ? &m_views.services->images() : nullptr;
    auto *conversation = new TerminalView(m_chatVM, m_theme, m_contentStack, speaker, mascot, images);
    conversation->setDictation(m_views.voiceInput, m_views.alwaysListening);
    // The header's Help is the window's help action, so it shows the same sheet.
    conversation->setHelpAction([this] { runHelpAction(); });
    m_contentStack->addWidget(conversation);
    // A window built without the program's services has no browser guard, so no preview.
    if (m_views.services)
        m_contentStack->addWidget(new PreviewView(theme, m_views.services->previewServer(),
                                                  m_views.services->browserGuardrails(), m_contentStack));
    else
        m_contentStack->addWidget(new QWidget(m_contentStack));
    // Nor, without them, a design screen.
    if (m_views.services)
        m_contentStack->addWidget(new DesignView(m_views.services->designSpecs(), m_views.services->project(), theme,
                                                 m_chatVM->settings(), m_views.services->images(),
                                                 m_views.services->later(), m_contentStack));
    else
        m_contentStack->addWidget(new QWidget(m_contentStack));
    m_contentStack->addWidget(new QWidget(m_contentStack)); // the settings screen while shown
    m_contentStack->addWidget(new QWidget(m_contentStack)); // the active file's view while shown
    columnLayout->addWidget(m_contentStack, 1);
    mainLayout->addWidget(column, 1);

    // A drag starts from the height shown, which may be less than the stored one.
    m_terminalHandle = new ResizeHandle(
        Qt::TopEdge,
        [this] { return m_terminalPanel ? double(m_terminalPanel->height()) : m_model->terminalHeight(); },
        [this](double height) { m_model->setTerminalHeight(height); }, MainWindowModel::MinTerminalHeight,
        MainWindowModel::MaxTerminalHeight, mainColumn);
    mainLayout->addWidget(m_terminalHandle);

    connect(m_fileTabs, &FileTabStrip::tabSelected, m_model, &MainWindowModel::selectFileTab);
    connect(m_fileTabs, &FileTabStrip::tabCloseRequested, m_model, &MainWindowModel::closeFile);
    m_model->setFileLeaveGuard([this](std::function<void()> proceed) { confirmLeavingFile(std::move(proceed)); });
    connect(m_model, &MainWindowModel::contentChanged, this, &MacRootView::showContent);
    connect(m_model, &MainWindowModel::panelChanged, this, &MacRootView::showPanel);
    connect(m_model, &MainWindowModel::panelWidthChanged, this, &MacRootView::applyPanelWidth);
    connect(m_model, &MainWindowModel::terminalOpenChanged, this, &MacRootView::showTerminal);
    connect(m_model, &MainWindowModel::terminalHeightChanged, this, &MacRootView::showTerminal);
    connect(m_model, &MainWindowModel::openFilesChanged, this, &MacRootView::showFileTabs);
    // Only changes of the router's counter after this window exists ask for help.
    connect(m_model, &MainWindowModel::helpRequested, this, [this] { runHelpAction(); });
    connect(&m_chatVM->liveRun(), &LiveRun::pendingProjectFormChanged, this, &MacRootView::followProjectForm);

    showFileTabs();
    showPanel();
    showTerminal();
    showContent();
}

MacRootView::~MacRootView() = default;

void MacRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (ConversationStore *conversations = m_chatVM->services().conversations)
        conversations->refresh();
}

void MacRootView::startNewConversation()
{
    m_chatVM->agentRun().startNewConversation();
    m_chatVM->router().setTab(tabForRoute(MacRoute::chat));
    m_model->setRoute(MacRoute::chat);
}

void MacRootView::showContent()
{
    using Content = MainWindowModel::Content;
    showSettings(m_model->content() == Content::settings);
    if (m_model->content() != Content::fileTab)
        closeActiveFileView();
    switch (m_model->content()) {
    case Content::fileTab:
        showFileView();
        m_contentStack->setCurrentIndex(FileTabPage);
        break;
    case Content::preview:
        m_contentStack->setCurrentIndex(PreviewPage);
        break;
    case Content::design:
        m_contentStack->setCurrentIndex(DesignPage);
        break;
    case Content::settings:
        m_contentStack->setCurrentIndex(SettingsPage);
        break;
    case Content::conversation:
        m_contentStack->setCurrentIndex(ConversationPage);
        break;
    }
}

void MacRootView::showFileView()
{
    const std::optional<QUuid> active = m_model->activeFileTabID();
    if (active == m_shownFileTab && m_fileView)
        return;
    const auto tab = std::find_if(m_model->openFiles().begin(), m_model->openFiles().end(),
                                  [&active](const OpenFileTab &open) { return open.id == active; });
    if (tab == m_model->openFiles().end())
        return;
    // The viewer's close control closes its tab.
    const QUuid id = tab->id;
    auto dismiss = [this, id] { m_model->closeFile(id); };
    QWidget *next = m_views.fileView ? m_views.fileView(tab->url, dismiss, m_contentStack) : new QWidget;
    QWidget *old = m_contentStack->widget(FileTabPage);
    m_contentStack->insertWidget(FileTabPage, next);
    m_contentStack->removeWidget(old);
    old->deleteLater();
    m_fileView = next;
    m_shownFileTab = active;
}

void MacRootView::closeActiveFileView()
{
    if (!m_fileView)
        return;
    QWidget *old = m_contentStack->widget(FileTabPage);
    m_contentStack->insertWidget(FileTabPage, new QWidget(m_contentStack));
    m_contentStack->removeWidget(old);
    old->deleteLater();
    m_fileView = nullptr;
    m_shownFileTab.reset();
}

void MacRootView::confirmLeavingFile(std::function<void()> proceed)
{
    auto *edits = dynamic_cast<UnsavedEdits *>(m_fileView.data());
    if (!edits || !edits->hasUnsavedEdits()) {
        proceed();
        return;
    }
    // One question at a time; an answered one may still wait for deletion.
    for (const QMessageBox *open : findChildren<QMessageBox *>(QStringLiteral("unsavedEditsAlert")))
        if (open->isVisible())
            return;
    auto *box
        = new QMessageBox(QMessageBox::Warning, tr("Save changes?"), tr("The file has changes that are not saved yet."),
                          QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("unsavedEditsAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setDefaultButton(QMessageBox::Save);
    QPointer<QWidget> view = m_fileView;
    connect(box, &QMessageBox::finished, this, [this, view, proceed = std::move(proceed)](int result) {
        // The view may have gone meanwhile; then there is nothing to keep.
        auto *still = dynamic_cast<UnsavedEdits *>(view.data());
        if (result == QMessageBox::Cancel)
            return;
        if (result == QMessageBox::Save && still && !still->saveEdits())
            return; // the editor shows why; its edits stay
        proceed();
    });
    box->open();
}

void MacRootView::showSettings(bool shown)
{
    if (shown == !m_settings.isNull())
        return;
    QWidget *old = m_contentStack->widget(SettingsPage);
    // A window built without the program's services has no usage totals to show.
    QWidget *next
        = shown && m_views.services
              ? new SettingsView(m_chatVM->settings(), m_theme, m_views.services->usage(),
                                 m_views.services->account(), appSettingsPages(m_views.voiceOutput, m_views.services))
              : new QWidget;
    m_contentStack->insertWidget(SettingsPage, next);
    m_contentStack->removeWidget(old);
    old->deleteLater();
    m_settings = qobject_cast<SettingsView *>(next);
}

QWidget *MacRootView::makePanelView(MacPanel panel)
{
    const MainWindowViews::PanelMaker *maker = nullptr;
    switch (panel) {
    case MacPanel::files:
        maker = &m_views.files;
        break;
    case MacPanel::sourceControl:
        maker = &m_views.sourceControl;
        break;
    case MacPanel::devices:
        maker = &m_views.devices;
        break;
    case MacPanel::assets:
        maker = &m_views.assets;
        break;
    }
    if (maker && *maker) {
        if (QWidget *view = (*maker)(*this, m_sidePanel))
            return view;
    }
    return new PlaceholderScreen(panelTitle(panel), m_sidePanel);
}

void MacRootView::showPanel()
{
    const auto panel = m_model->panel();
    // The view changes before the panel shows, so the panel's old view is
    // never shown again on the way out.
    if (panel != m_hostedPanel) {
        m_hostedPanel = panel;
        // Made when its panel opens, so the source-control and assets models
        // start fresh each time.
        if (panel)
            m_sidePanel->host(panelTitle(*panel), makePanelView(*panel));
        else
            m_sidePanel->host(QString(), new QWidget(m_sidePanel));
    }
    m_sidePanel->setVisible(panel.has_value());
    m_resizeHandle->setVisible(panel.has_value());
    applyPanelWidth();
}

void MacRootView::applyPanelWidth()
{
    // The stored width as read; only a drag keeps it within its bounds.
    m_sidePanel->setFixedWidth(qMax(1, int(m_model->panelWidth())));
    // Laid out now rather than on the next pass, so a drag follows the pointer.
    if (QLayout *layout = m_sidePanel->parentWidget()->layout())
        layout->activate();
}

void MacRootView::showTerminal()
{
    const bool open = m_model->terminalOpen();
    m_terminalHandle->setVisible(open);
    // Hiding the panel ends its shell; showing it again starts a new one.
    if (!open) {
        delete m_terminalPanel.data();
        return;
    }
    if (!m_terminalPanel) {
        // A window built without the program's services has no terminal to offer.
        if (!m_views.services)
            return;
        QString folder = currentProjectRootPath();
        if (folder.isEmpty())
            folder = QDir::homePath();
        m_terminalPanel
            = new TerminalPanelView(folder, m_views.services->terminals(), m_terminalHandle->parentWidget());
        m_terminalHandle->parentWidget()->layout()->addWidget(m_terminalPanel);
        m_terminalPanel->show();
    }
    // The stored height while the window has room for it; the content above
    // keeps its minimum, so the conversation's input stays on screen.
    const int height = int(m_model->terminalHeight());
    m_terminalPanel->setPreferredHeight(height);
    m_terminalPanel->setMaximumHeight(height);
    m_terminalPanel->setMinimumHeight(qMin(height, int(MainWindowModel::MinTerminalHeight)));
    // Laid out now rather than on the next pass, so a drag follows the pointer.
    m_terminalHandle->parentWidget()->layout()->activate();
}

void MacRootView::showFileTabs()
{
    m_fileTabsDivider->setVisible(!m_model->openFiles().isEmpty());
}

QWidget *MacRootView::currentContent() const
{
    return m_contentStack->currentWidget();
}

QWidget *MacRootView::currentPanel() const
{
    return m_model->panel() ? m_sidePanel->view() : nullptr;
}

FullScreenHTML *MacRootView::helpSheet() const
{
    return m_helpSheet;
}

QCoro::Task<> MacRootView::runHelpAction()
{
    QPointer<MacRootView> self(this);
    // The first call makes the conversation's console; its first page waits
    // for the runtime's tool list.
    ConversationDispatcher *dispatcher = m_chatVM->agentRun().resolveDispatcher();
    if (!dispatcher)
        co_return;
    const QString page = co_await dispatcher->capabilityNote();
    if (!self)
        co_return; // the window went while the page was on its way
    self->m_helpHTML = page;
    self->showHelpPage(page);
}

void MacRootView::showHelpPage(const QString &html)
{
    // One sheet at a time, holding the page that came last.
    if (m_helpSheet && m_helpSheet->html() == html)
        return;
    const bool replacing = !m_helpSheet.isNull();
    if (m_helpSheet) {
        m_helpSheet->disconnect(this);
        m_helpSheet->deleteLater();
    }
    auto *sheet = new FullScreenHTML(html, QStringLiteral("Help"), m_theme, {}, this);
    sheet->setObjectName(QStringLiteral("helpSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_helpSheet == sheet) {
            m_helpSheet = nullptr;
            emit showHelpChanged();
        }
    });
    m_helpSheet = sheet;
    sheet->open();
    if (!replacing)
        emit showHelpChanged();
}

QPointer<QDialog> MacRootView::presentSheet(const MainWindowViews::SheetMaker &maker, std::function<void()> gone)
{
    QDialog *sheet = maker ? maker(*this, this) : nullptr;
    if (!sheet)
        return nullptr;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    // Whatever ends the sheet, its flag goes with it.
    connect(sheet, &QObject::destroyed, this, std::move(gone));
    sheet->open();
    return sheet;
}

void MacRootView::setShowProfile(bool show)
{
    if (show == showProfile())
        return;
    if (!show) {
        m_profileSheet->close();
        return;
    }
    m_profileSheet = presentSheet(m_views.profile, [this] { emit showProfileChanged(); });
    if (m_profileSheet)
        emit showProfileChanged();
}

void MacRootView::setShowLogin(bool show)
{
    if (show == showLogin())
        return;
    if (!show) {
        m_loginSheet->close();
        return;
    }
    m_loginSheet = presentSheet(m_views.login, [this] { emit showLoginChanged(); });
    if (m_loginSheet)
        emit showLoginChanged();
}

void MacRootView::followProjectForm()
{
    const bool pending = m_chatVM->liveRun().pendingProjectForm().has_value();
    if (pending && !m_projectFormSheet) {
        m_projectFormSheet = presentSheet(m_views.projectForm, [this] {
            // A sheet that went without answering gives the request up with it.
            if (m_chatVM->liveRun().pendingProjectForm())
                m_chatVM->liveRun().closeProjectForm();
        });
    } else if (!pending && m_projectFormSheet) {
        m_projectFormSheet->close();
    }
}

void MacRootView::prepareForSignOut()
{
    m_chatVM->transcript().save();
    if (m_chatVM->agentRun().isRunning())
        m_chatVM->agentRun().stop();
}

void MacRootView::addToolbarStatus(ThemeStore &theme)
{
    // The settings action of the usage badge and the account menu.
    const auto showSettings = [this] {
        m_model->setRoute(MacRoute::settings);
        m_chatVM->router().setTab(4);
    };
    m_toolbar->providerStatusHolder()->layout()->addWidget(
        new ProviderStatusView(m_chatVM->settings(), theme, m_toolbar->providerStatusHolder()));
    // The usage badge and the account menu show the program's usage totals.
    if (!m_views.services)
        return;
    UsageStore &usage = m_views.services->usage();
    auto *badge = new UsageBadge(usage, theme, m_toolbar->usageBadgeHolder());
    connect(badge, &UsageBadge::clicked, this, showSettings);
    m_toolbar->usageBadgeHolder()->layout()->addWidget(badge);
    AccountMenuButton::Actions actions;
    actions.showProfile = [this] { setShowProfile(true); };
    actions.showSettings = showSettings;
    actions.showLogin = [this] { setShowLogin(true); };
    // Unsaved edits in a file tab are asked about first; the conversation is
    // saved on the store's announcement.
    AccountStore *account = &m_views.services->account();
    actions.signOut = [this, account] { confirmLeavingFile([account] { account->signOut(); }); };
    m_toolbar->accountMenuHolder()->layout()->addWidget(
        new AccountMenuButton(*account, usage, std::move(actions), m_toolbar->accountMenuHolder()));
}
