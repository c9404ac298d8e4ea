#include "app/ContentView.h"

#include "app/MacRootView.h"
#include "app/DeepLink.h"
#include "core/AccountStore.h"
#include "core/AppRouter.h"

#include <QLabel>
#include <QPushButton>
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
    chooseContent();
}

void ContentView::chooseContent()
{
    const auto &account = AccountStore::shared();
    const bool showMain = account.isSignedIn() || account.skipped();
    if (showMain && !m_root) {
        delete m_signIn;
        m_root = new MacRootView(m_services, m_views, this);
        m_stack->addWidget(m_root);
        m_stack->setCurrentWidget(m_root);
    } else if (!showMain && !m_signIn) {
        delete m_root; // the main window and everything it owns end with it
        m_signIn = makeSignInPage();
        m_stack->addWidget(m_signIn);
        m_stack->setCurrentWidget(m_signIn);
    }
}

// Stands in for the sign-in screen; its one action is the one that screen offers
// to go on without an account.
QWidget *ContentView::makeSignInPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("signInView"));
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto *title = new QLabel(tr("Vantle Agent"), page);
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 2);
    title->setFont(font);
    layout->addWidget(title);
    auto *skip = new QPushButton(tr("Continue without an account"), page);
    skip->setObjectName(QStringLiteral("continueWithoutAccount"));
    connect(skip, &QPushButton::clicked, page, [] { AccountStore::shared().setSkipped(true); });
    layout->addWidget(skip, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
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
