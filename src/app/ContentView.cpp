#include "app/ContentView.h"

#include "app/MacRootView.h"
#include "app/DeepLink.h"
#include "core/AccountStore.h"
#include "core/AppRouter.h"
#include "core/ThemeStore.h"
#include "remote/LoginView.h"

#include <QDialog>
#include <QStackedLayout>
#include <QVBoxLayout>

ContentView::ContentView(ConversationServices services, MainWindowViews views, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_views(std::move(views))
    , m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("contentView"));
    auto &account = AccountStore::shared();
    connect(&account, &AccountStore::isSignedInChanged, this, &ContentView::chooseContent);
    connect(&account, &AccountStore::skippedChanged, this, &ContentView::chooseContent);
    // The open conversation is saved before the main window goes.
    connect(&account, &AccountStore::aboutToSignOut, this, [this] {
        if (m_root)
            m_root->prepareForSignOut();
    });
    connect(&AppRouter::shared(), &AppRouter::openedNotebookChanged, this, &ContentView::showOpenedNotebook);
    chooseContent();
}

void ContentView::showOpenedNotebook()
{
    AppRouter &router = AppRouter::shared();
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
        AppRouter::shared().setOpenedNotebook(std::nullopt);
    });
    sheet->open();
}

void ContentView::chooseContent()
{
    auto &account = AccountStore::shared();
    const bool showMain = account.isSignedIn() || account.skipped();
    if (showMain && !m_root) {
        retire(m_signIn);
        m_signIn = nullptr;
        m_root = new MacRootView(m_services, m_views, this);
        m_stack->addWidget(m_root);
        m_stack->setCurrentWidget(m_root);
    } else if (!showMain && !m_signIn) {
        retire(m_root); // the main window and everything it owns end with it
        m_root = nullptr;
        m_signIn = new LoginView(account, ThemeStore::shared(), false, this);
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
    AppRouter &router = AppRouter::shared();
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
