#include "settings/SettingsView.h"

#include "accounts/AccountAvatar.h"
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "bridges-screen/GitHubTokenSection.h"
#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "chrome/SymbolIcons.h"
#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "render/FullScreenHTML.h"
#include "secrets/CredentialStorageLabel.h"
#include "settings/AppearanceView.h"
#include "settings/GeneralSettingsView.h"
#include "settings/SettingsPlaceholderPage.h"
#include "settings/SettingsStatusText.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor storageWarning(0xff, 0x95, 0x00);
// The account row's photo, and the person symbol that stands in for it.
constexpr int AvatarSize = 40;
constexpr int AvatarSymbolSize = 34;

QString rowName(SettingsPageId page)
{
    return QStringLiteral("row:") + settingsPageTitle(page);
}

} // namespace

SettingsView::SettingsView(SettingsStore &settings, ThemeStore &theme, UsageStore &usage, AccountStore &account,
                           SettingsDestinations destinations, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_theme(theme)
    , m_usage(usage)
    , m_account(account)
    , m_destinations(std::move(destinations))
    , m_actions(new SettingsPageActions(this))
    , m_context{*m_actions, *this, settings, theme}
{
    setObjectName(QStringLiteral("settingsView"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("settingsBar"));
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(12, 8, 12, 8);
    m_back = new QToolButton(m_bar);
    m_back->setObjectName(QStringLiteral("settingsBack"));
    m_back->setAutoRaise(true);
    m_back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, &SettingsView::pop);
    bar->addWidget(m_back, 0, Qt::AlignLeft);
    m_title = new QLabel(m_bar);
    m_title->setObjectName(QStringLiteral("settingsTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    bar->addWidget(m_title, 1);
    // Balances the back control so the title stays centred.
    auto *balance = new QWidget(m_bar);
    balance->setFixedWidth(m_back->sizeHint().width());
    bar->addWidget(balance);
    column->addWidget(m_bar);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("settingsStack"));
    column->addWidget(m_stack, 1);
    m_list = buildPageList();
    push(m_list, tr("Settings"));

    connect(&m_theme, &ThemeStore::themeChanged, this, &SettingsView::applyTheme);
    connect(m_actions, &SettingsPageActions::showOllamaHelpChanged, this,
            [this](bool show) { showHelpSheet(show, QStringLiteral("ollama")); });
    connect(m_actions, &SettingsPageActions::showMLXHelpChanged, this,
            [this](bool show) { showHelpSheet(show, QStringLiteral("mlx")); });
    applyTheme();
}

SettingsView::~SettingsView()
{
    if (m_helpSheet)
        delete m_helpSheet.data();
}

void SettingsView::push(QWidget *page, const QString &title)
{
    m_stack->addWidget(page);
    m_titles.append(title);
    m_stack->setCurrentWidget(page);
    showNavigation();
}

void SettingsView::pop()
{
    if (m_stack->count() <= 1)
        return;
    QWidget *top = m_stack->widget(m_stack->count() - 1);
    m_stack->removeWidget(top);
    top->deleteLater();
    m_titles.removeLast();
    m_stack->setCurrentIndex(m_stack->count() - 1);
    showNavigation();
    // Rows of pages already gone drop out.
    m_statusRefreshes.removeIf([](const StatusRefresh &entry) { return entry.row.isNull(); });
    for (const StatusRefresh &entry : std::as_const(m_statusRefreshes))
        entry.refresh();
}

void SettingsView::open(SettingsPageId page)
{
    push(destination(page), settingsPageTitle(page));
}

int SettingsView::depth() const
{
    return m_stack->count();
}

QWidget *SettingsView::currentPage() const
{
    return m_stack->currentWidget();
}

QString SettingsView::currentTitle() const
{
    return m_titles.value(m_titles.size() - 1);
}

SettingsRow *SettingsView::row(SettingsPageId page) const
{
    return currentPage()->findChild<SettingsRow *>(rowName(page));
}

FullScreenHTML *SettingsView::helpSheet() const
{
    return m_helpSheet.data();
}

void SettingsView::showNavigation()
{
    m_title->setText(currentTitle());
    const bool deeper = m_titles.size() > 1;
    m_back->setVisible(deeper);
    if (deeper)
        // "&" in a title ("About & Legal") is a letter here, not a shortcut mark.
        m_back->setText(QString(m_titles.at(m_titles.size() - 2)).replace(u'&', QStringLiteral("&&")));
}

void SettingsView::applyTheme()
{
    setPalette(settingsPalette(m_theme.palette()));
    m_back->setIcon(SymbolIcons::icon(QStringLiteral("chevron.left"), Color::fromHex(m_theme.palette().accent), 14));
    QPalette backText;
    backText.setColor(QPalette::ButtonText, Color::fromHex(m_theme.palette().accent));
    m_back->setPalette(backText);
    showAccount();
}

QWidget *SettingsView::destination(SettingsPageId page)
{
    switch (page) {
    case SettingsPageId::appearance:
        return new AppearanceView(m_theme);
    case SettingsPageId::general: {
        auto *general = new GeneralSettingsView;
        connect(general, &GeneralSettingsView::pageRequested, this, &SettingsView::open);
        return general;
    }
    case SettingsPageId::behaviour:
        return behaviourPage();
    case SettingsPageId::connections:
        return connectionsPage();
    case SettingsPageId::diagnostics:
        return diagnosticsPage();
    case SettingsPageId::about:
        return aboutPage();
    default:
        break;
    }
    if (const auto factory = m_destinations.page(page)) {
        if (QWidget *supplied = factory(m_context))
            return supplied;
    }
    return new SettingsPlaceholderPage(settingsPageTitle(page));
}

SettingsRow *SettingsView::linkRow(SettingsPageId page, const char *symbol)
{
    auto *row = new SettingsRow(QLatin1String(symbol), settingsPageTitle(page));
    row->setObjectName(rowName(page));
    connect(row, &QAbstractButton::clicked, this, [this, page] { open(page); });
    return row;
}

SettingsRow *SettingsView::statusRow(SettingsPageId page, const char *symbol)
{
    SettingsRow *row = linkRow(page, symbol);
    const SettingsDestinations::Status status = m_destinations.status(page);
    auto refresh = [row, status] {
        row->setStatus(status.text());
        row->setStatusRole(status.highlighted && status.highlighted() ? QPalette::Link : QPalette::PlaceholderText);
    };
    refresh();
    if (status.watch)
        status.watch(row, refresh);
    // Also on the way back: a status without a change signal shows what its
    // page changed.
    m_statusRefreshes.append({row, refresh});
    return row;
}

void SettingsView::addSlotSections(SettingsSectionSlot slot, SettingsForm &form)
{
    for (const auto &factory : m_destinations.sections(slot)) {
        if (QWidget *section = factory(m_context))
            form.addBlock(section);
    }
}

QWidget *SettingsView::pageFrame(const QString &title, const std::function<void(SettingsForm &)> &fill)
{
    auto *form = new SettingsForm;
    form->setAccessibleName(title);
    fill(*form);
    return form;
}

QWidget *SettingsView::buildPageList()
{
    return pageFrame(tr("Settings"), [this](SettingsForm &form) {
        SettingsGroup *account = form.addSection(
            tr("Account"), tr("Open your profile to see usage and where you're billed. Signing in links the relay so "
                              "this computer and your laptop connect with one login; the agent also works without an "
                              "account."));
        m_accountRow = linkRow(SettingsPageId::profile, "person.crop.circle");
        m_accountRow->setCaption(tr("Profile · usage & billing"));
        m_accountRow->setStatusRole(QPalette::Link);
        QFont cost = appFont(AppFont::systemMono, m_accountRow->font().pointSizeF() * 0.9);
        m_accountRow->setStatusFont(cost);
        account->addRow(m_accountRow);
        connect(&m_usage, &UsageStore::totalCostUSDChanged, m_accountRow, [this] { showRunningCost(); });
        for (auto change : {&AccountStore::isSignedInChanged, &AccountStore::emailChanged, &AccountStore::photoChanged})
            connect(&m_account, change, m_accountRow, [this] { showAccount(); });

        SettingsGroup *agent = form.addSection(
            {}, tr("Which model answers you, how the agent behaves, and what it reaches outside this device."));
        agent->addRow(linkRow(SettingsPageId::aiModel, "brain"));
        agent->addRow(linkRow(SettingsPageId::behaviour, "wand.and.stars"));
        agent->addRow(linkRow(SettingsPageId::connections, "antenna.radiowaves.left.and.right"));

        SettingsGroup *looks = form.addSection(
            {},
            tr("Theme, terminal font and text size — saved to your account, so they follow you to another device."));
        SettingsRow *appearance = linkRow(SettingsPageId::appearance, "paintpalette");
        auto showTheme = [this, appearance] { appearance->setStatus(SettingsStatusText::themeName(m_theme.theme())); };
        showTheme();
        connect(&m_theme, &ThemeStore::themeChanged, appearance, showTheme);
        looks->addRow(appearance);

        SettingsGroup *general
            = form.addSection(tr("General"), tr("Manage your overall setup and preferences for VantleAgent."));
        general->addRow(linkRow(SettingsPageId::general, "gearshape"));

        SettingsGroup *help
            = form.addSection({}, tr("Status, logs and usage when something looks wrong — and who to ask."));
        help->addRow(linkRow(SettingsPageId::usage, "chart.bar.doc.horizontal"));
        help->addRow(linkRow(SettingsPageId::diagnostics, "stethoscope"));
        help->addRow(linkRow(SettingsPageId::about, "info.circle"));
        showAccount();
        showRunningCost();
    });
}

void SettingsView::showAccount()
{
    if (!m_accountRow)
        return;
    const bool signedIn = m_account.isSignedIn();
    const QString name = SettingsStatusText::accountName(signedIn, m_account.email());
    m_accountRow->titleLabel()->setText(name);
    m_accountRow->titleLabel()->setToolTip(name);
    // The photo shows whether or not the user is signed in.
    const QPixmap photo = AccountAvatar::circle(m_account.photoBytes(), AvatarSize, devicePixelRatioF());
    if (!photo.isNull()) {
        m_accountRow->setLeadingPixmap(photo);
        return;
    }
    m_accountRow->setSymbol(
        signedIn ? QStringLiteral("person.crop.circle.fill") : QStringLiteral("person.crop.circle"), AvatarSymbolSize,
        signedIn ? std::optional(Color::fromHex(m_theme.palette().accent)) : std::optional(QColor(Qt::gray)));
}

void SettingsView::showRunningCost()
{
    if (m_accountRow)
        m_accountRow->setStatus(SettingsStatusText::runningCost(m_usage.totalCostUSD()));
}

QWidget *SettingsView::behaviourPage()
{
    return pageFrame(settingsPageTitle(SettingsPageId::behaviour), [this](SettingsForm &form) {
        addSlotSections(SettingsSectionSlot::voiceAndFace, form);
        form.addSection({}, tr("Skills, MCP servers, Custom Agents, Slash Commands, and Hooks — everything that "
                               "extends the agent, in one place."))
            ->addRow(linkRow(SettingsPageId::plugins, "puzzlepiece.extension.fill"));
        form.addSection({}, tr("Block/allow specific sites in the Preview tab's browser, and flag unsafe-looking URLs "
                               "(raw IPs, punycode lookalikes, embedded credentials)."))
            ->addRow(linkRow(SettingsPageId::browserGuardrails, "hand.raised.fill"));
        form.addSection({}, tr("Teach the agent reusable, step-by-step playbooks it loads on demand (release "
                               "checklists, review rubrics, internal APIs…)."))
            ->addRow(statusRow(SettingsPageId::skills, "brain.head.profile"));
    });
}

QWidget *SettingsView::connectionsPage()
{
    return pageFrame(settingsPageTitle(SettingsPageId::connections), [this](SettingsForm &form) {
        form.addSection({}, tr("Sign in to run build/test on your laptop — via the relay (no tunnel) or a direct "
                               "ngrok/Tailscale URL."))
            ->addRow(statusRow(SettingsPageId::remoteLaptop, "laptopcomputer.and.iphone"));
        form.addSection({}, tr("Connect MCP servers to give the agent extra tools (GitHub, docs, hosted tools…)."))
            ->addRow(statusRow(SettingsPageId::mcp, "puzzlepiece.extension"));
        form.addSection({}, tr("Register machines you can SSH into so the agent can build, test and run on a real "
                               "computer (Linux, a cloud VM, your own box)."))
            ->addRow(statusRow(SettingsPageId::sshHosts, "terminal"));
        form.addSection({}, tr("Run small language models on this computer: download them, and choose what they do."))
            ->addRow(linkRow(SettingsPageId::onDeviceModels, "cpu"));
        form.addBlock(new GitHubTokenSection(m_settings, m_theme));
    });
}

QWidget *SettingsView::diagnosticsPage()
{
    return pageFrame(settingsPageTitle(SettingsPageId::diagnostics), [this](SettingsForm &form) {
        form.addSection({}, tr("On-device diagnostic log. Turn logging on/off, view it live, share, or clear it."))
            ->addRow(linkRow(SettingsPageId::logs, "doc.text.magnifyingglass"));
        SettingsGroup *storage = form.addSection(
            tr("Credential storage"),
            tr("Where API keys and the GitHub token are kept on this device, tested rather than assumed. "
               "\"Keychain\" is the intended answer. A local file means the Keychain refused the write — the file is "
               "readable only by you and everything still works, but it is not Keychain-protected."));
        auto *line = new QWidget;
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(12, 10, 12, 10);
        auto *caption = new QLabel(tr("Secrets stored in"), line);
        caption->setForegroundRole(QPalette::Text);
        row->addWidget(caption);
        row->addStretch(1);
        auto *label = new QLabel(line);
        label->setObjectName(QStringLiteral("credentialStorageLabel"));
        label->setTextFormat(Qt::PlainText);
        label->setFont(appFont(AppFont::systemMono, caption->font().pointSizeF()));
        row->addWidget(label);
        storage->addRow(line);
        auto showLabel = [label](const QString &text) {
            label->setText(text);
            QPalette colour;
            colour.setColor(QPalette::WindowText, storageWarning);
            label->setPalette(text == QLatin1String(StorageLabelKeychain) ? QPalette() : colour);
            label->setForegroundRole(text == QLatin1String(StorageLabelKeychain) ? QPalette::PlaceholderText
                                                                                 : QPalette::WindowText);
        };
        if (const auto known = CredentialStorageLabel::cached()) {
            showLabel(*known);
        } else {
            label->setText(QStringLiteral("…"));
            label->setForegroundRole(QPalette::PlaceholderText);
            CredentialStorageLabel::label().then(label, showLabel);
        }
    });
}

QWidget *SettingsView::aboutPage()
{
    return pageFrame(settingsPageTitle(SettingsPageId::about), [this](SettingsForm &form) {
        SettingsGroup *legal = form.addSection(
            tr("Legal"), tr("How VantleAgent handles your data: secrets stay in the Keychain on this device, and "
                            "prompts go directly to the AI provider you choose. We don't sell data, show ads, or run "
                            "third-party trackers."));
        legal->addRow(linkRow(SettingsPageId::privacyPolicy, "hand.raised.fill"));
        legal->addRow(linkRow(SettingsPageId::termsOfUse, "doc.text.fill"));
        addSlotSections(SettingsSectionSlot::support, form);
    });
}

void SettingsView::showHelpSheet(bool show, const QString &topic)
{
    if (!show) {
        if (m_helpSheet && m_helpSheet->property("topic").toString() == topic)
            m_helpSheet->done(QDialog::Rejected);
        return;
    }
    if (m_helpSheet)
        m_helpSheet->done(QDialog::Rejected);
    auto *sheet = new FullScreenHTML(m_destinations.helpPage(topic), QStringLiteral("Output"), m_theme, {}, this);
    sheet->setObjectName(QStringLiteral("serverHelpSheet"));
    sheet->setProperty("topic", topic);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &QDialog::finished, this, [this, topic] {
        if (topic == QLatin1String("ollama"))
            m_actions->setShowOllamaHelp(false);
        else
            m_actions->setShowMLXHelp(false);
    });
    m_helpSheet = sheet;
    sheet->open();
}
