#include "app/ContentView.h"

#include "app/AppServices.h"
#include "app/MacRootView.h"
#include "app/AppServices.h"
#include "app/AppSettingsPages.h"
#include "app/DeepLink.h"
#include "accounts/AccountStore.h"
#include "project/AppRouter.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "diagnostics/CrashReporter.h"
#include "remote-screen/LoginView.h"
#include "diagnostics/BugReportReviewModel.h"
#include "diagnostics-screen/BugReportReviewView.h"
#include "extensions-screen/InstallPluginView.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QDialog>
#include <QStackedLayout>
#include <QVBoxLayout>

ContentView::ContentView(ConversationServices services, MainWindowViews views, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_views(std::move(views))
    , m_theme(m_views.services ? m_views.services->theme() : *m_views.theme)
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("contentView"));
    if (m_views.services) {
        AccountStore &account = m_views.services->account();
        connect(&account, &AccountStore::isSignedInChanged, this, &ContentView::chooseContent);
        connect(&account, &AccountStore::skippedChanged, this, &ContentView::chooseContent);
        // The open conversation is saved before the main window goes.
        connect(&account, &AccountStore::aboutToSignOut, this, [this] {
            if (m_root)
                m_root->prepareForSignOut();
        });
    }
    connect(m_services.router, &AppRouter::openedNotebookChanged, this, &ContentView::showOpenedNotebook);
    chooseContent();
    watchCrashes();
    connect(m_services.router, &AppRouter::bugReportDraftChanged, this, &ContentView::updateBugReportSheet);
    updateBugReportSheet();
    connect(m_services.router, &AppRouter::pluginInstallRequestChanged, this,
            &ContentView::updatePluginInstallSheet);
    updatePluginInstallSheet();
}

ContentView::~ContentView()
{
    CrashReporter::removeSentinelOffThread();
    CrashReporter::finishSentinelWork();
}

void ContentView::watchCrashes()
{
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            CrashReporter::writeSentinelOffThread();
        else
            CrashReporter::removeSentinelOffThread();
    });
    // A quit need not pass through an inactive state first.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [] {
        CrashReporter::removeSentinelOffThread();
        CrashReporter::finishSentinelWork();
    });
    // A window built without the program's services shows no crash alert.
    if (!m_views.services)
        return;
    // The reporter was made at start, before the first activation wrote a
    // sentinel, so the one the previous run left has been read.
    CrashReporter &reporter = m_views.services->crashes();
    connect(&reporter, &CrashReporter::pendingChanged, this, &ContentView::updateCrashAlert);
    AccountStore &account = m_views.services->account();
    connect(&account, &AccountStore::isSignedInChanged, this, &ContentView::updateCrashAlert);
    connect(&account, &AccountStore::skippedChanged, this, &ContentView::updateCrashAlert);
    // A "/crash" dropped because the conversation was busy leaves the crash
    // pending: the alert comes back once the run has ended.
    connect(m_services.router, &AppRouter::agentRunningChanged, this, [this] {
        if (!m_services.router->agentRunning())
            updateCrashAlert();
    });
    updateCrashAlert();
}

// Shown exactly while a crash is pending and the main window is the
// content; only its two answers end it.
void ContentView::updateCrashAlert()
{
    const bool show = m_views.services && m_views.services->crashes().pending().has_value() && showsMainWindow();
    if (!show) {
        if (m_crashAlert) {
            m_crashAlert->disconnect(this);
            m_crashAlert->close();
            m_crashAlert->deleteLater();
        }
        return;
    }
    if (m_crashAlert)
        return;
    auto *alert = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(CrashAlertTitle),
                                  QString::fromUtf8(CrashAlertTitle), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("crashAlert"));
    alert->setInformativeText(QString::fromUtf8(CrashAlertMessage));
    QPushButton *diagnose = alert->addButton(QStringLiteral("Diagnose with AI"), QMessageBox::AcceptRole);
    diagnose->setObjectName(QStringLiteral("crashDiagnose"));
    QPushButton *notNow = alert->addButton(QStringLiteral("Not now"), QMessageBox::RejectRole);
    notNow->setObjectName(QStringLiteral("crashNotNow"));
    alert->setDefaultButton(diagnose);
    alert->setEscapeButton(notNow);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(alert, &QMessageBox::buttonClicked, this,
            [this, diagnose](QAbstractButton *button) { answerCrashAlert(button == diagnose); });
    m_crashAlert = alert;
    alert->open();
}

void ContentView::answerCrashAlert(bool diagnose)
{
    if (!diagnose) {
        m_views.services->crashes().dismiss();
        return;
    }
    // The console's "/crash" clears the crash, which keeps the alert away.
    AppRouter &router = *m_services.router;
    router.setTab(AppRouter::ConversationTab);
    router.setPendingCommand(QStringLiteral("/crash"));
}

void ContentView::updateBugReportSheet()
{
    const std::optional<BugReportDraft> draft = m_services.router->bugReportDraft();
    if (m_bugReport && (!draft || m_bugReport->model().draft().id != draft->id)) {
        BugReportReviewView *old = m_bugReport;
        m_bugReport = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    // A window built without the program's services has no account to send it from.
    if (!draft || m_bugReport || !m_views.services)
        return;
    auto *sheet = new BugReportReviewView(*draft, m_views.services->account(), m_theme, this);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_bugReport != sheet)
            return;
        m_bugReport = nullptr;
        sheet->deleteLater();
        m_services.router->setBugReportDraft(std::nullopt);
    });
    m_bugReport = sheet;
    sheet->open();
}

InstallPluginView *ContentView::pluginInstallSheet() const
{
    return m_pluginInstall;
}

void ContentView::updatePluginInstallSheet()
{
    const std::optional<PluginInstallRequest> request = m_services.router->pluginInstallRequest();
    if (request && request->id == m_pluginInstallId)
        return;
    // A new request takes the place of the sheet shown.
    if (m_pluginInstall) {
        m_pluginInstall->disconnect(this);
        m_pluginInstall->reject();
    }
    m_pluginInstallId.clear();
    // A window built without the program's services has no stores to install into.
    if (!request || !m_views.services)
        return;
    auto *sheet = new InstallPluginView(request->ref, installPluginStores(*m_services.settings, *m_views.services),
                                        m_theme, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_pluginInstall = sheet;
    m_pluginInstallId = request->id;
    const QString id = request->id;
    connect(sheet, &QDialog::finished, this, [this, id] {
        if (m_pluginInstallId != id)
            return;
        m_pluginInstallId.clear();
        m_services.router->setPluginInstallRequest(std::nullopt);
    });
    sheet->open();
}

void ContentView::showOpenedNotebook()
{
    AppRouter &router = *m_services.router;
    const std::optional<OpenedNotebook> opened = router.openedNotebook();
    if (opened && opened->id == m_notebookSheetId)
        return;
    // A notebook opened while another is shown takes its place; the one
    // shown closes as its close button would (saving first).
    if (m_notebookSheet) {
        m_notebookSheet->disconnect(this);
        m_notebookSheet->reject();
    }
    m_notebookSheetId.clear();
    if (!opened || !m_views.notebookSheet)
        return;
    QDialog *sheet = m_views.notebookSheet(opened->url, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_notebookSheet = sheet;
    m_notebookSheetId = opened->id;
    const QString id = opened->id;
    connect(sheet, &QDialog::finished, this, [this, id] {
        if (m_notebookSheetId != id)
            return;
        m_notebookSheetId.clear();
        m_services.router->setOpenedNotebook(std::nullopt);
    });
    sheet->open();
}

// Signed in, or sign-in skipped. A window built without the program's
// services has no account to sign in to: it shows the main window.
bool ContentView::showsMainWindow() const
{
    if (!m_views.services)
        return true;
    const AccountStore &account = m_views.services->account();
    return account.isSignedIn() || account.skipped();
}

void ContentView::chooseContent()
{
    const bool showMain = showsMainWindow();
    if (showMain && !m_root) {
        retire(m_signIn);
        m_signIn = nullptr;
        m_root = new MacRootView(m_services, m_views, this, &m_theme);
        m_stack->addWidget(m_root);
        m_stack->setCurrentWidget(m_root);
    } else if (!showMain && !m_signIn) {
        retire(m_root); // the main window and everything it owns end with it
        m_root = nullptr;
        m_signIn = new LoginView(m_views.services->account(), m_theme, false, this);
        m_stack->addWidget(m_signIn);
        m_stack->setCurrentWidget(m_signIn);
    }
}

// The view goes at once from the window and is deleted once control is back
// in the event loop: the click or menu action that led here may still be on
// the stack inside it.
void ContentView::retire(QWidget *old)
{
    if (!old)
        return;
    m_stack->removeWidget(old);
    old->hide();
    old->deleteLater();
}

void ContentView::handleOpenURL(const QUrl &url)
{
    AppRouter &router = *m_services.router;
    if (auto notebook = OpenedNotebook::fromURL(url)) {
        router.setOpenedNotebook(std::move(notebook));
        return;
    }
    const std::optional<DeepLinkTarget> target = parseDeepLink(url);
    if (!target)
        return;
    router.setTab(tabForDeepLink(*target));
    if (*target == DeepLinkTarget::notebook)
        router.setNewProjectTemplate(QStringLiteral("ml-notebook"));
}
