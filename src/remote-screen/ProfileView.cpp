/*
 * Shows the account, the token usage and the keyed providers of a user, and starts account
 * actions. The constructor builds the rows once, then showAccount(), showUsage() and
 * showProviders() fill them from the stores and run again on the stores' signals; provider rows
 * alone are rebuilt each time. Logged figures come from m_report, a snapshot that reloadReport()
 * takes on each show and on Refresh. Resending and deleting run as coroutines that may outlive the
 * view: they set a flag, redraw, await the store, then check a QPointer before they touch the view
 * again.
 */
#include "remote-screen/ProfileView.h"

#include "accounts/AccountAvatar.h"
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SymbolIcons.h"
#include "config/AccountScope.h"
#include "config/Provider.h"
#include "config/SettingsStore.h"
#include "project/ProjectRoot.h"
#include "remote-screen/ChangeEmailSheet.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

namespace {

constexpr int AvatarSize = 52;

// Four fixed decimals keep small amounts visible: 0.01234 gives "$0.0123" and zero gives
// "$0.0000".
QString money(double value)
{
    return QStringLiteral("$") + QString::number(value, 'f', 4);
}

// Returns the row and hands its right-hand label back through the reference, so that showUsage()
// can rewrite the figures later. Rich text is needed for the two colours within that one label.
QWidget *usageRow(const QString &label, QLabel *&figures, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    figures = new QLabel(row);
    figures->setTextFormat(Qt::RichText);
    layout->addWidget(figures);
    return row;
}

// Makes a flat, left-aligned button that does not become a dialog's default on Return. Callers
// that want another colour append to the style sheet, because setStyleSheet() replaces the whole
// string; the closing semicolon here is what makes appending work.
QPushButton *rowButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 4px;"));
    return button;
}

} // namespace

// The build functions create the widgets that the show functions fill without null checks, so the
// signals are connected and the first fill is made after them.
ProfileView::ProfileView(AccountStore &account, SettingsStore &settings, ThemeStore &theme, UsageStore &usage,
                         bool presentedModally, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_settings(settings)
    , m_theme(theme)
    , m_usage(usage)
    , m_presentedModally(presentedModally)
{
    setObjectName(QStringLiteral("profileView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 6, 12, 0);
    bar->addStretch(1);
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("profileRefresh"));
    refresh->setIcon(SymbolIcons::icon(QStringLiteral("arrow.clockwise"), palette().color(QPalette::WindowText)));
    refresh->setAutoRaise(true);
    refresh->setToolTip(tr("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &ProfileView::reloadReport);
    bar->addWidget(refresh);
    if (presentedModally) {
        m_done = new QPushButton(tr("Done"), this);
        m_done->setObjectName(QStringLiteral("profileDone"));
        m_done->setAutoDefault(false);
        connect(m_done, &QPushButton::clicked, this, &ProfileView::doneRequested);
        bar->addWidget(m_done);
    }
    layout->addLayout(bar);

    m_form = new SettingsForm(this);
    m_form->setAccessibleName(tr("Profile"));
    layout->addWidget(m_form);
    buildAccountSection();
    buildUsageSection();
    buildProvidersSection();
    buildActionsSection();

    // These signals share one signature, so their addresses fit a single braced list. Each leads
    // to a complete redraw of the account section, which spares tracking what changed.
    for (auto signal :
         {&AccountStore::isSignedInChanged, &AccountStore::emailChanged, &AccountStore::emailVerifiedChanged,
          &AccountStore::emailBouncedChanged, &AccountStore::photoChanged})
        connect(&m_account, signal, this, &ProfileView::showAccount);
    connect(&m_usage, &UsageStore::totalTokensChanged, this, &ProfileView::showUsage);
    connect(&m_usage, &UsageStore::totalCostUSDChanged, this, &ProfileView::showUsage);
    // The avatar symbols and the banner icon are pixmaps tinted with the accent. A style sheet
    // can't recolour them, so a theme change has to redraw them as well as call applyTheme().
    connect(&m_theme, &ThemeStore::themeChanged, this, &ProfileView::showAccount);
    connect(&m_theme, &ThemeStore::themeChanged, this, &ProfileView::applyTheme);
    setAttribute(Qt::WA_StyledBackground);
    applyTheme();
    connect(&m_settings, &SettingsStore::changed, this, &ProfileView::showProviders);
    // The keys are read on a worker; the list follows when they arrive.
    connect(&m_settings.keys(), &ProviderKeys::changed, this, &ProfileView::showProviders);
    // Requested after the connection above, so the signal for the arriving keys can't be missed.
    m_settings.keys().ensureRead();
    showAccount();
    showUsage();
    showProviders();
}

// Brings the keys, the usage report and the account status up to date whenever the page appears,
// since they may have changed while it was hidden.
void ProfileView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_settings.keys().refresh();
    reloadReport();
    // The view and the store are passed as parameters, not captured. Parameters live in the
    // coroutine's frame, whereas captures would die with the temporary lambda at the end of this
    // statement, while the coroutine may still be suspended. The store is held by reference and so
    // must outlive the request. Nothing is done with a result here; changes reach the page through
    // the store's signals.
    [](QPointer<ProfileView> self, AccountStore &account) -> QCoro::Task<> {
        co_await account.refreshStatus();
        (void)self;
    }(this, m_account);
}

// Replaces the snapshot and redraws both places that read it: the logged total and the cost beside
// each provider.
void ProfileView::reloadReport()
{
    m_report = UsageReport::currentProject();
    showUsage();
    showProviders();
}

// Creates the rows for every account state at once. Which of them are visible, and most of their
// text, is decided in showAccount().
void ProfileView::buildAccountSection()
{
    SettingsGroup *section = m_form->addSection({});
    auto *header = new QWidget(section);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(14);
    m_avatar = new QToolButton(header);
    m_avatar->setObjectName(QStringLiteral("profileAvatar"));
    m_avatar->setAutoRaise(true);
    m_avatar->setIconSize(QSize(AvatarSize, AvatarSize));
    connect(m_avatar, &QToolButton::clicked, this, &ProfileView::pickPhoto);
    row->addWidget(m_avatar);
    auto *names = new QVBoxLayout;
    names->setSpacing(3);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("profileTitle"));
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    m_caption = new QLabel(header);
    m_caption->setEnabled(false);
    names->addWidget(m_title);
    names->addWidget(m_caption);
    row->addLayout(names, 1);
    section->addRow(header);

    m_removePhoto = rowButton(tr("Remove Photo"), QStringLiteral("removePhoto"), section);
    m_removePhoto->setStyleSheet(m_removePhoto->styleSheet() + QStringLiteral(" color: #ff3b30;"));
    // An empty optional stands for no photo. Nothing is redrawn here; avatar and row follow when
    // the store emits photoChanged.
    connect(m_removePhoto, &QPushButton::clicked, this, [this] { m_account.setProfilePhoto(std::nullopt); });
    section->addRow(m_removePhoto);

    m_banner = new QWidget(section);
    m_banner->setObjectName(QStringLiteral("verificationBanner"));
    auto *banner = new QHBoxLayout(m_banner);
    banner->setSpacing(10);
    m_bannerSymbol = new QLabel(m_banner);
    banner->addWidget(m_bannerSymbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_bannerTitle = new QLabel(m_banner);
    m_bannerHint = new QLabel(m_banner);
    m_bannerHint->setWordWrap(true);
    texts->addWidget(m_bannerTitle);
    texts->addWidget(m_bannerHint);
    banner->addLayout(texts, 1);
    m_resend = new QPushButton(tr("Resend"), m_banner);
    m_resend->setObjectName(QStringLiteral("resendVerification"));
    m_resend->setAutoDefault(false);
    connect(m_resend, &QPushButton::clicked, this, &ProfileView::resend);
    banner->addWidget(m_resend);
    section->addRow(m_banner);

    m_changeEmail = rowButton(tr("Change Email"), QStringLiteral("changeEmail"), section);
    connect(m_changeEmail, &QPushButton::clicked, this, [this] {
        // The sheet opens without blocking and deletes itself on closing, so no pointer to it is
        // kept.
        auto *sheet = new ChangeEmailSheet(m_account, m_theme, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    section->addRow(m_changeEmail);
}

void ProfileView::buildUsageSection()
{
    SettingsGroup *section = m_form->addSection(
        QStringLiteral("Usage"),
        tr("Tokens sent/received and the estimated cost for this project — each project keeps its own logs. The "
           "session counter resets when you clear it; the full report breaks usage down by provider, model and "
           "date, and lists every project. Run /project_usage_report in the Terminal for a quick summary."));
    // The header is kept because showUsage() replaces its text with one that names the current
    // project.
    m_usageHeader = m_form->headerOf(section);
    section->addRow(usageRow(tr("This session"), m_sessionUsage, section));
    section->addRow(usageRow(tr("All time (logged)"), m_loggedUsage, section));
    auto *full = rowButton(tr("Full usage report"), QStringLiteral("fullUsageReport"), section);
    full->setIcon(SymbolIcons::icon(QStringLiteral("chart.bar.doc.horizontal"), palette().color(QPalette::Text)));
    connect(full, &QPushButton::clicked, this, [this] {
        // The host supplies this link; while it is unset, a click does nothing.
        if (m_links.openUsageReport)
            m_links.openUsageReport();
    });
    section->addRow(full);
}

// Adds the section without rows. showProviders() fills it, and needs m_providers to exist by then.
void ProfileView::buildProvidersSection()
{
    m_providers = m_form->addSection(
        tr("Model usage (your provider)"),
        tr("You bring your own AI provider API key and are billed by that provider for the tokens you use. The "
           "amounts above are local estimates — tap a provider to open its official billing dashboard for the real "
           "balance."));
}

void ProfileView::buildActionsSection()
{
    SettingsGroup *section = m_form->addSection(
        {}, tr("Your account signs you in to the relay so this computer and your laptop connect with one login. The "
               "on-device agent also works without an account."));
    m_signOut = rowButton(tr("Sign Out"), QStringLiteral("profileSignOut"), section);
    m_signOut->setStyleSheet(m_signOut->styleSheet() + QStringLiteral(" color: #ff3b30;"));
    // Signing out takes effect without a question, unlike deletion, which goes through
    // confirmDelete() first.
    connect(m_signOut, &QPushButton::clicked, this, [this] { m_account.signOut(); });
    m_delete = rowButton(tr("Delete Account"), QStringLiteral("deleteAccount"), section);
    m_delete->setStyleSheet(m_delete->styleSheet() + QStringLiteral(" color: #ff3b30;"));
    connect(m_delete, &QPushButton::clicked, this, &ProfileView::confirmDelete);
    m_signIn = rowButton(tr("Sign In / Create Account"), QStringLiteral("profileSignIn"), section);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        if (m_links.presentSignIn)
            m_links.presentSignIn(this);
    });
    // The rows of both states are added; showAccount() then shows either the first two or the last
    // one.
    for (QPushButton *button : {m_signOut, m_delete, m_signIn})
        section->addRow(button);
}

// Gives the photo as a circle with a pencil badge, or a symbol without a badge: a filled person in
// the accent when signed in, a grey one with a question mark for a guest.
QPixmap ProfileView::avatarPixmap() const
{
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    QPixmap circle;
    if (const auto bytes = m_account.photo())
        circle = AccountAvatar::circle(*bytes, AvatarSize, 1.0);
    // A null pixmap means that there is no photo or that circle() made nothing of its bytes; both
    // fall back to a symbol.
    if (circle.isNull()) {
        const bool signedIn = m_account.isSignedIn();
        return SymbolIcons::pixmap(signedIn ? QStringLiteral("person.crop.circle.fill")
                                            : QStringLiteral("person.crop.circle.badge.questionmark"),
                                   signedIn ? accent : QColor(Qt::gray), AvatarSize);
    }
    QPainter painter(&circle);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPixmap pencil = SymbolIcons::pixmap(QStringLiteral("pencil.circle.fill"), accent, 17);
    painter.setBrush(QColor(0, 0, 0, 128));
    painter.setPen(Qt::NoPen);
    // A half-transparent dark disc lies under the pencil, so that it stands out on a bright photo.
    // With a size of 52 the badge starts at 34 and ends at 51, one pixel inside the lower right
    // corner.
    painter.drawEllipse(QRectF(AvatarSize - 18, AvatarSize - 18, 17, 17));
    painter.drawPixmap(AvatarSize - 18, AvatarSize - 18, pencil);
    return circle;
}

// Rules under #profileView also reach dialogs that have this view as parent. The row buttons keep
// their own alignment, padding and red text, because a widget's own style sheet wins over that of
// an ancestor. The two id rules are more specific than the general button rule and so give Resend
// and Done the accent.
void ProfileView::applyTheme()
{
    const Palette palette = m_theme.palette();
    setStyleSheet(
        QStringLiteral("#profileView, #profileView QWidget { background: %1; } #profileView QLabel { color: %2; }"
                       " #profileView QPushButton { color: %2; background: transparent; border: none; }"
                       " #profileView QPushButton:disabled { color: gray; }"
                       " #profileView QPushButton#resendVerification, #profileView QPushButton#profileDone"
                       " { color: %3; font-weight: 600; padding: 2px 6px; }"
                       " #profileView QScrollBar { background: %1; width: 8px; }"
                       " #profileView QScrollBar::handle { background: %4; border-radius: 4px; }")
            .arg(palette.background, palette.plain, palette.accent, palette.border));
}

// Derives the whole section from the store plus m_verifyNote, m_resending and m_deleting. Code
// that changes one of those members must call this afterwards, as no signal reports them.
void ProfileView::showAccount()
{
    const bool signedIn = m_account.isSignedIn();
    const bool hasPhoto = m_account.photo().has_value();
    m_avatar->setIcon(QIcon(avatarPixmap()));
    m_avatar->setAccessibleName(hasPhoto ? tr("Change your profile photo") : tr("Add a profile photo"));
    // A signed-in account may have no known address; the title then says just that the user is
    // signed in.
    m_title->setText(signedIn ? m_account.email().value_or(tr("Signed in")) : tr("Guest"));
    m_caption->setText(signedIn ? tr("Signed in to your relay account") : tr("Using the app without an account"));
    m_removePhoto->setVisible(hasPhoto);

    m_banner->setVisible(signedIn);
    const bool verified = m_account.emailVerified();
    const bool bounced = m_account.emailBounced();
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    // Verified is tested first and wins: an address marked both verified and bounced gets the
    // accent. Otherwise red stands for bounced and orange for still waiting.
    const QColor tone = verified ? accent : bounced ? QColor(0xff, 0x3b, 0x30) : QColor(0xff, 0x95, 0x00);
    m_bannerSymbol->setPixmap(SymbolIcons::pixmap(
        verified ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle.fill"), tone, 20));
    m_bannerTitle->setText(verified ? tr("Email verified") : tr("Email not verified"));
    m_bannerHint->setVisible(!verified);
    m_bannerHint->setText(
        m_verifyNote.value_or(bounced ? tr("We couldn't deliver to this address — please update it below.")
                                      : tr("Check your inbox for the verification link.")));
    m_bannerHint->setStyleSheet(bounced ? QStringLiteral("color: #ff3b30;") : QStringLiteral("color: gray;"));
    m_resend->setVisible(!verified);
    m_resend->setText(m_resending ? tr("Sending…") : tr("Resend"));
    // The button is off while a request runs, so a second click can't start another.
    m_resend->setEnabled(!m_resending);
    m_changeEmail->setVisible(signedIn);

    m_signOut->setVisible(signedIn);
    m_delete->setVisible(signedIn);
    m_delete->setEnabled(!m_deleting);
    m_delete->setText(m_deleting ? tr("Delete Account") + QStringLiteral(" …") : tr("Delete Account"));
    m_signIn->setVisible(!signedIn);
}

void ProfileView::showUsage()
{
    // The title uses the last part of the project path, so a root of /home/me/shop gives "shop".
    if (m_usageHeader)
        m_usageHeader->setText(tr("Usage · ") + QFileInfo(currentProjectRootPath()).fileName());
    const QString accent = m_theme.palette().accent;
    // The lambda holds the accent by reference, which is enough because it is used within this
    // function alone. The three values go into one arg() call, so a percent sign inside a value is
    // not taken for a placeholder.
    const auto figures = [&accent](qint64 tokens, double cost) {
        return QStringLiteral("<span style='color:gray'>%1</span>&nbsp;&nbsp;<span style='color:%2; "
                              "font-family:monospace'>%3</span>")
            .arg(formatTokenCount(tokens), accent, money(cost));
    };
    // Session figures are read live from the store; the logged ones come from the snapshot and
    // move only with reloadReport().
    m_sessionUsage->setText(figures(m_usage.totalTokens(), m_usage.totalCostUSD()));
    m_loggedUsage->setText(figures(m_report.totalTokens, m_report.totalCost));
}

// Keeps the order of allProviders(), so the rows don't change places between rebuilds as long as
// that order stays the same.
QList<Provider> ProfileView::keyedProviders() const
{
    QList<Provider> keyed;
    for (Provider provider : allProviders()) {
        if (m_settings.keys().hasKey(provider))
            keyed.append(provider);
    }
    return keyed;
}

void ProfileView::showProviders()
{
    // deleteLater() leaves the old rows in existence until control returns to the event loop, so
    // they are still there while the new ones are added below.
    for (QWidget *row : m_providers->rows())
        row->deleteLater();
    const QList<Provider> keyed = keyedProviders();
    if (keyed.isEmpty()) {
        auto *none = new QLabel(tr("Add an AI provider API key in Settings to start."), m_providers);
        none->setObjectName(QStringLiteral("noProviderKeys"));
        none->setEnabled(false);
        m_providers->addRow(none);
        return;
    }
    for (Provider provider : keyed) {
        // Stays at zero when the report has no row for the provider: a key that was added but not
        // used yet shows "$0.0000".
        double cost = 0;
        for (const UsageReport::Row &row : m_report.byProvider) {
            if (row.id == rawValue(provider)) {
                cost = row.cost;
                break;
            }
        }
        auto *button = rowButton(displayName(provider) + QStringLiteral("    ") + money(cost),
                                 QStringLiteral("provider_") + rawValue(provider), m_providers);
        // The provider is captured by value, because the loop variable is gone by the time of a
        // click. A provider without a usable billing address ignores the click.
        connect(button, &QPushButton::clicked, this, [provider] {
            const QUrl billing = billingPageURL(provider);
            if (billing.isValid() && !billing.isEmpty())
                QDesktopServices::openUrl(billing);
        });
        m_providers->addRow(button);
    }
}

void ProfileView::pickPhoto()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose a profile photo"), QString(),
                                                      tr("Images (*.png *.jpg *.jpeg *.heic *.heif *.gif *.webp "
                                                         "*.bmp *.tif *.tiff)"));
    // The dialog returns an empty path when it is cancelled, and the present photo then stays.
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return; // a photo that cannot be read is passed over quietly
    // The bytes are handed over as read, without decoding. The file filter looks at names alone,
    // so content that is no image can get this far; avatarPixmap() has a fallback for a null
    // result.
    m_account.setProfilePhoto(file.readAll());
}

// Sets the flag and drops the old note before the first redraw, so the button reads "Sending…" and
// the hint returns to its standard text while the request runs.
void ProfileView::resend()
{
    m_resending = true;
    m_verifyNote.reset();
    showAccount();
    [](QPointer<ProfileView> self, AccountStore &account) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await account.resendVerification();
        // The view may have been destroyed during the wait; the QPointer is null in that case, and
        // nothing of the view may be used.
        if (!self)
            co_return;
        // Only the presence of a failure counts here: its text is not shown, and a general message
        // takes its place.
        self->m_verifyNote = failure ? tr("Couldn't send right now. Try again shortly.")
                                     : tr("Verification email sent — check your inbox (and spam).");
        // Cleared before the redraw, since showAccount() reads it to label and enable the button
        // again.
        self->m_resending = false;
        self->showAccount();
    }(this, m_account);
}

// Asks before deleting. The request is tied to the destructive button's click, so Cancel or Escape
// closes the alert and changes nothing. open() doesn't block, so the answer arrives through that
// connection and not as a return value.
void ProfileView::confirmDelete()
{
    auto *alert = new QMessageBox(QMessageBox::Warning, tr("Delete Account?"),
                                  tr("This permanently deletes your relay account and disconnects any registered "
                                     "companions. Your on-device projects, keys and history stay on this device "
                                     "(delete the app to remove those). This can't be undone."),
                                  QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("confirmDeleteAlert"));
    alert->addButton(QMessageBox::Cancel);
    QPushButton *confirm = alert->addButton(tr("Delete Account"), QMessageBox::DestructiveRole);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(confirm, &QPushButton::clicked, this, &ProfileView::deleteAccount);
    alert->open();
}

// Runs after the confirmation. The flag disables the button and adds an ellipsis to its text
// during the request; it is cleared on failure too, so the user can try again.
void ProfileView::deleteAccount()
{
    m_deleting = true;
    showAccount();
    [](QPointer<ProfileView> self, AccountStore &account) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await account.deleteAccount();
        if (!self)
            co_return;
        self->m_deleting = false;
        self->showAccount();
        if (!failure)
            co_return;
        // Announced ahead of the alert, so listeners learn of the failure without waiting for the
        // user to dismiss it.
        emit self->deleteFailed(*failure);
        // With the view as parent, the alert goes away with it if the page is destroyed first;
        // otherwise it deletes itself on closing.
        auto *alert
            = new QMessageBox(QMessageBox::Warning, tr("Couldn't delete account"), *failure, QMessageBox::Ok, self);
        alert->setObjectName(QStringLiteral("deleteErrorAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
    }(this, m_account);
}
