#include "app/MacRootView.h"

#include "app/AppSettingsPages.h"
#include "app/MainWindowModel.h"
#include "app/PlaceholderScreen.h"
#include "conversation-screen/TerminalView.h"
#include "app/RouteRail.h"
#include "bridges/TerminalPanelView.h"
#include "bridges/VerticalResizeHandle.h"
#include "chrome/FolderPicker.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "core/AccountStore.h"
#include "core/AppRouter.h"
#include "core/ProjectEnv.h"
#include "core/ProjectRoot.h"
#include "core/ProjectStore.h"
#include "core/SettingsStore.h"
#include "core/ThemeStore.h"
#include "core/UsageStore.h"
#include "settings/SettingsView.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

enum ContentPage { ConversationPage, PreviewPage, DesignPage, SettingsPage, FileTabPage };
const MacPanel panelOrder[] = {MacPanel::files, MacPanel::sourceControl, MacPanel::devices, MacPanel::assets};

} // namespace

MacRootView::MacRootView(ConversationServices services, QWidget *parent)
    : QWidget(parent)
    , m_model(new MainWindowModel(AppRouter::shared(), this))
    , m_chatVM(new TerminalViewModel(std::move(services), this))
{
    setObjectName(QStringLiteral("macRootView"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *rail = new RouteRail(*m_model, this);
    connect(rail, &RouteRail::newConversationRequested, this, &MacRootView::startNewConversation);
    outer->addWidget(rail);

    m_horizontal = new QSplitter(Qt::Horizontal, this);
    m_horizontal->setObjectName(QStringLiteral("panelSplitter"));
    m_horizontal->setChildrenCollapsible(false);
    outer->addWidget(m_horizontal, 1);

    m_panelStack = new QStackedWidget(m_horizontal);
    m_panelStack->setObjectName(QStringLiteral("sidePanel"));
    m_panelStack->setMinimumWidth(int(MainWindowModel::MinPanelWidth));
    m_panelStack->setMaximumWidth(int(MainWindowModel::MaxPanelWidth));
    for (auto [panel, name] : {std::pair{MacPanel::files, tr("Files")},
                               {MacPanel::sourceControl, tr("Source Control")},
                               {MacPanel::devices, tr("Devices")},
                               {MacPanel::assets, tr("Assets")}}) {
        Q_UNUSED(panel);
        m_panelStack->addWidget(new PlaceholderScreen(name, m_panelStack));
    }
    m_horizontal->addWidget(m_panelStack);

    auto *mainColumn = new QWidget(m_horizontal);
    auto *mainLayout = new QVBoxLayout(mainColumn);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    m_horizontal->addWidget(mainColumn);
    m_horizontal->setStretchFactor(1, 1);

    auto *column = new QWidget(mainColumn);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_fileTabs = new QTabBar(column);
    m_fileTabs->setObjectName(QStringLiteral("fileTabs"));
    m_fileTabs->setTabsClosable(true);
    m_fileTabs->setExpanding(false);
    columnLayout->addWidget(m_fileTabs);
    m_contentStack = new QStackedWidget(column);
    m_contentStack->setObjectName(QStringLiteral("content"));
    m_contentStack->setMinimumSize(560, 480);
    m_contentStack->addWidget(new TerminalView(m_chatVM, m_contentStack));
    for (const QString &name : {tr("Preview"), tr("Design")})
        m_contentStack->addWidget(new PlaceholderScreen(name, m_contentStack));
    m_contentStack->addWidget(new QWidget(m_contentStack)); // the settings screen while shown
    m_contentStack->addWidget(new PlaceholderScreen(tr("File"), m_contentStack));
    columnLayout->addWidget(m_contentStack, 1);
    mainLayout->addWidget(column, 1);

    m_terminalHandle = new VerticalResizeHandle(
        [this] { return m_model->terminalHeight(); }, [this](double height) { m_model->setTerminalHeight(height); },
        MainWindowModel::MinTerminalHeight, MainWindowModel::MaxTerminalHeight, mainColumn);
    mainLayout->addWidget(m_terminalHandle);

    connect(m_horizontal, &QSplitter::splitterMoved, this, [this] {
        if (!m_panelStack->isHidden())
            m_model->setPanelWidth(m_panelStack->width());
    });
    connect(m_fileTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_model->openFiles().size())
            m_model->setActiveFileTabID(m_model->openFiles().at(index).id);
    });
    connect(m_fileTabs, &QTabBar::tabCloseRequested, this, [this](int index) {
        if (index >= 0 && index < m_model->openFiles().size())
            m_model->closeFile(m_model->openFiles().at(index).id);
    });
    connect(m_model, &MainWindowModel::contentChanged, this, &MacRootView::showContent);
    connect(m_model, &MainWindowModel::panelChanged, this, &MacRootView::showPanel);
    connect(m_model, &MainWindowModel::terminalOpenChanged, this, &MacRootView::showTerminal);
    connect(m_model, &MainWindowModel::terminalHeightChanged, this, &MacRootView::showTerminal);
    connect(m_model, &MainWindowModel::openFilesChanged, this, &MacRootView::showFileTabs);
    // The Files panel is not a file browser yet, so Open Project is answered here.
    connect(&AppRouter::shared(), &AppRouter::fileCommandChanged, this, [this] {
        if (AppRouter::shared().fileCommand() == AppRouter::FileCommand::openProject)
            chooseProjectFolder();
    });

    showFileTabs();
    showPanel();
    showTerminal();
    showContent();
}

void MacRootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    ConversationStore::shared().load();
}

void MacRootView::startNewConversation()
{
    m_chatVM->newConversation();
    AppRouter::shared().setTab(tabForRoute(MacRoute::chat));
    m_model->setRoute(MacRoute::chat);
}

void MacRootView::chooseProjectFolder()
{
    if (AppRouter::shared().agentRunning()) {
        const QString title = tr("The agent is still running");
        auto *alert = new QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::Ok, this);
        alert->setInformativeText(tr("Changing project now would cut the run off mid-task and lose its output. "
                                     "Stop it in the Terminal tab first, or wait for it to finish."));
        alert->setObjectName(QStringLiteral("agentRunningAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
        return;
    }
    FolderPicker *picker = FolderPicker::present(this, [](const QUrl &url) {
        ProjectStore::shared().openFolder(url);
        // The user has chosen a project: the environment commands work in it.
        ProjectEnv::setProjectChosen(true);
    });
    picker->setWindowTitle(tr("Choose a project folder for the agent to work in"));
}

void MacRootView::showContent()
{
    using Content = MainWindowModel::Content;
    showSettings(m_model->content() == Content::settings);
    switch (m_model->content()) {
    case Content::fileTab:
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

void MacRootView::showSettings(bool shown)
{
    if (shown == !m_settings.isNull())
        return;
    QWidget *old = m_contentStack->widget(SettingsPage);
    QWidget *next = shown ? new SettingsView(SettingsStore::shared(), ThemeStore::shared(), UsageStore::shared(),
                                             AccountStore::shared(), appSettingsPages())
                          : new QWidget;
    m_contentStack->insertWidget(SettingsPage, next);
    m_contentStack->removeWidget(old);
    old->deleteLater();
    m_settings = qobject_cast<SettingsView *>(next);
}

void MacRootView::showPanel()
{
    const auto panel = m_model->panel();
    m_panelStack->setVisible(panel.has_value());
    if (!panel)
        return;
    m_panelStack->setCurrentIndex(
        int(std::find(std::begin(panelOrder), std::end(panelOrder), *panel) - std::begin(panelOrder)));
    const int width = int(m_model->panelWidth());
    m_horizontal->setSizes({width, qMax(1, m_horizontal->width() - width)});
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
        QString folder = currentProjectRootPath();
        if (folder.isEmpty())
            folder = QDir::homePath();
        m_terminalPanel = new TerminalPanelView(folder, m_terminalHandle->parentWidget());
        m_terminalHandle->parentWidget()->layout()->addWidget(m_terminalPanel);
        m_terminalPanel->show();
    }
    m_terminalPanel->setFixedHeight(int(m_model->terminalHeight()));
}

void MacRootView::showFileTabs()
{
    const QSignalBlocker blocker(m_fileTabs);
    while (m_fileTabs->count() > 0)
        m_fileTabs->removeTab(0);
    for (const OpenFileTab &tab : m_model->openFiles())
        m_fileTabs->addTab(QFileInfo(tab.url.toLocalFile()).fileName());
    m_fileTabs->setVisible(!m_model->openFiles().isEmpty());
}

QWidget *MacRootView::currentContent() const
{
    return m_contentStack->currentWidget();
}

QWidget *MacRootView::currentPanel() const
{
    return !m_panelStack->isHidden() ? m_panelStack->currentWidget() : nullptr;
}
