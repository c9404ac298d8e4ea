/*
 * Exercises the settings window as a user would: rows show statuses, clicks push pages, and the
 * back button returns to the list. A shared fixture holds the stores, and each test builds its
 * view over them, changes a store or clicks a row, and reads the same widgets again. Other tests
 * plug in outside pages, statuses and sections through the destinations, open help sheets through
 * the window's actions, and count how often credential storage is probed. Changes to usage and
 * theme must show at once, while help sheets and the probe are waited for.
 */
#include "support/SettingsKeychain.h"

#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "bridges-screen/GitHubTokenSection.h"
#include "chrome/SettingsForm.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "config/SettingsPageActions.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"
#include "render/FullScreenHTML.h"
#include "secrets/CredentialStorageLabel.h"
#include "settings/AppearanceView.h"
#include "settings/SettingsPlaceholderPage.h"
#include "settings/SettingsView.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

// Holds the stores that a settings view works on. A test keeps its view in a local variable, so
// the view is destroyed before these members, as it must be because it goes on using them.
class SettingsViewTest : public ::testing::Test
{
protected:
    // The view is shown at once because checks such as isVisible() on the back button mean nothing
    // in a window that was never shown. The destinations are moved in, so a caller passes them by
    // std::move and does not use them afterwards.
    std::unique_ptr<SettingsView> makeView(SettingsDestinations destinations = {})
    {
        auto view = std::make_unique<SettingsView>(settings, theme, usage, account, std::move(destinations));
        view->resize(900, 800);
        view->show();
        return view;
    }

    static QStringList rowTitles(SettingsGroup *group)
    {
        QStringList titles;
        for (QWidget *row : group->rows()) {
            // A group can hold widgets that are not settings rows. They are passed over, so the
            // titles may be fewer than the group's rows.
            if (auto *settingsRow = qobject_cast<SettingsRow *>(row))
                titles.append(settingsRow->title());
        }
        return titles;
    }

    // Order matters in these members: the settings are built from the defaults, and the theme,
    // usage and account stores from the account scope, so each source has to come before its
    // users.
    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    AccountScope accountScope;
    ThemeStore theme{accountScope};
    UsageStore usage{accountScope};
    AccountStore account{accountScope};
};

TEST_F(SettingsViewTest, the_list_has_five_sections_of_nine_rows)
{
    auto view = makeView();
    auto *form = qobject_cast<SettingsForm *>(view->pageList());
    ASSERT_TRUE(form);
    const QList<SettingsGroup *> sections = form->sections();
    // This must stop the test on a mismatch, since the loop below indexes five sections.
    ASSERT_EQ(sections.size(), 5);

    struct Expected
    {
        const char *header;
        QStringList rows;
        const char *footerStart;
    };
    // The row counts are 1, 3, 1, 1 and 3, which gives the nine rows. An empty header string means
    // the section has no header or a blank one.
    const Expected expected[] = {
        {"Account", {QStringLiteral("Guest")}, "Open your profile to see usage"},
        {"", {"AI Model", "Agent Behaviour", "Connections"}, "Which model answers you"},
        {"", {"Appearance"}, "Theme, terminal font and text size"},
        {"General", {"General"}, "Manage your overall setup and preferences for VantleAgent."},
        {"", {"Usage Report", "Diagnostics", "About & Legal"}, "Status, logs and usage"},
    };
    for (int i = 0; i < 5; ++i) {
        QLabel *header = form->headerOf(sections[i]);
        // A missing header is turned into an empty string, which compares equal to the "" in the
        // table.
        EXPECT_EQ(header ? header->text() : QString(), QString::fromUtf8(expected[i].header)) << i;
        EXPECT_EQ(rowTitles(sections[i]), expected[i].rows) << i;
        // Stops the test when a footer is missing, because the next line dereferences it.
        ASSERT_TRUE(form->footerOf(sections[i]));
        EXPECT_TRUE(form->footerOf(sections[i])->text().startsWith(QString::fromUtf8(expected[i].footerStart))) << i;
    }
    EXPECT_EQ(view->currentTitle(), QStringLiteral("Settings"));
    EXPECT_FALSE(view->backButton()->isVisible());
}

TEST_F(SettingsViewTest, statuses_follow_their_stores_at_once)
{
    // A known theme is set before the view exists, so the first status read below does not depend
    // on a default.
    theme.setTheme(AppTheme::matrix);
    auto view = makeView();
    EXPECT_EQ(view->accountRow()->status(), QStringLiteral("$0.0000"));
    EXPECT_EQ(view->accountRow()->captionLabel()->text(), QStringLiteral("Profile · usage & billing"));
    EXPECT_EQ(view->row(SettingsPageId::appearance)->status(), QStringLiteral("Matrix"));

    usage.addUsage(1000, 1.5);
    theme.setTheme(AppTheme::contrast);

    // There is no wait between the store changes and these checks: the rows have to update within
    // the calls themselves.
    EXPECT_EQ(view->accountRow()->status(), QStringLiteral("$1.5000"));
    EXPECT_EQ(view->row(SettingsPageId::appearance)->status(), QStringLiteral("High Contrast"));
    EXPECT_EQ(view->palette().color(QPalette::Window),
              Color::fromHex(Palette::forTheme(AppTheme::contrast).background));
}

TEST_F(SettingsViewTest, the_account_row_names_the_signed_in_email_and_shows_the_photo)
{
    auto view = makeView();
    // The same row pointer is used through sign-in, photo and sign-out, so the view must update
    // this row in place and not replace it.
    SettingsRow *row = view->accountRow();
    EXPECT_EQ(row->title(), QStringLiteral("Guest"));

    ASSERT_TRUE(saveRelaySession(QStringLiteral("https://relay.example.org"), QStringLiteral("ann@example.org"),
                                 QStringLiteral("relay-token")));
    // Saving the session does not go through the account store. The reload makes the store notice
    // it and pass the change on to the row.
    account.reloadForTesting();
    EXPECT_EQ(row->title(), QStringLiteral("ann@example.org"));
    EXPECT_TRUE(row->leadingPixmap().isNull()) << "no photo: the filled person symbol";

    // The picture is deliberately not square: 64 by 48 has to come out as 40 by 40 in the row.
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    account.setProfilePhoto(png);
    // The size is measured in device-independent units, so the check also holds on a screen with a
    // higher pixel ratio.
    EXPECT_EQ(row->leadingPixmap().deviceIndependentSize(), QSizeF(40, 40));

    // Signed out, the photo stays and the name line reads Guest.
    clearRelaySession();
    account.reloadForTesting();
    EXPECT_EQ(row->title(), QStringLiteral("Guest"));
    EXPECT_FALSE(row->leadingPixmap().isNull());

    account.setProfilePhoto(std::nullopt);
    EXPECT_TRUE(row->leadingPixmap().isNull());
}

TEST_F(SettingsViewTest, rows_push_pages_and_back_returns_to_the_list)
{
    auto view = makeView();
    QTest::mouseClick(view->row(SettingsPageId::appearance), Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<AppearanceView *>(view->currentPage()));
    EXPECT_EQ(view->currentTitle(), QStringLiteral("Appearance"));
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->backButton()->text(), QStringLiteral("Settings"));

    QTest::mouseClick(view->backButton(), Qt::LeftButton);
    // A depth of 1 is the list alone.
    EXPECT_EQ(view->depth(), 1);
    EXPECT_EQ(view->currentPage(), view->pageList());

    // General leads on to its own rows; an unsupplied page is a placeholder.
    QTest::mouseClick(view->row(SettingsPageId::general), Qt::LeftButton);
    ASSERT_EQ(view->currentTitle(), QStringLiteral("General"));
    // Searches the current page and not the whole view, so rows of the list underneath are not
    // counted.
    QList<SettingsRow *> generalRows = view->currentPage()->findChildren<SettingsRow *>();
    ASSERT_EQ(generalRows.size(), 2);
    EXPECT_EQ(generalRows[0]->title(), QStringLiteral("About"));
    EXPECT_EQ(generalRows[1]->title(), QStringLiteral("Software Update"));
    QTest::mouseClick(generalRows[1], Qt::LeftButton);
    EXPECT_TRUE(qobject_cast<SettingsPlaceholderPage *>(view->currentPage()));
    // The list, General and Software Update make three levels.
    EXPECT_EQ(view->depth(), 3);
}

TEST_F(SettingsViewTest, own_pages_hold_their_rows_with_empty_store_statuses)
{
    auto view = makeView();
    struct Case
    {
        SettingsPageId page;
        QStringList rows;
    };
    const Case cases[] = {
        {SettingsPageId::behaviour, {"Plugins", "Browser Guardrails", "Skills"}},
        {SettingsPageId::connections,
         {"Remote (laptop)", "Connections (MCP)", "Remote Hosts (SSH)", "On-Device Models"}},
        {SettingsPageId::diagnostics, {"Logs"}},
        {SettingsPageId::about, {"Privacy Policy", "Terms of Use"}},
    };
    // Each page is opened from the list and popped again, so one case does not stack on another.
    // The statuses are read while the page that holds their rows is open.
    for (const Case &c : cases) {
        view->open(c.page);
        QStringList titles;
        for (SettingsRow *row : view->currentPage()->findChildren<SettingsRow *>())
            titles.append(row->title());
        EXPECT_EQ(titles, c.rows) << settingsPageTitle(c.page).toStdString();
        if (c.page == SettingsPageId::connections) {
            EXPECT_EQ(view->row(SettingsPageId::remoteLaptop)->status(), QStringLiteral("Off"));
            EXPECT_EQ(view->row(SettingsPageId::mcp)->status(), QStringLiteral("Off"));
            EXPECT_EQ(view->row(SettingsPageId::sshHosts)->status(), QStringLiteral("None"));
            EXPECT_TRUE(view->currentPage()->findChild<GitHubTokenSection *>());
        }
        if (c.page == SettingsPageId::behaviour)
            EXPECT_EQ(view->row(SettingsPageId::skills)->status(), QStringLiteral("None"));
        view->pop();
    }
}

// A page of another subsystem receives the window's own actions.
class KeyPage : public QWidget
{
public:
    explicit KeyPage(SettingsPageActions &actions)
        : actions(actions)
    {
    }
    // Kept as a reference so that a test can compare its address with the window's own actions.
    SettingsPageActions &actions;
};

TEST_F(SettingsViewTest, supplied_pages_statuses_and_sections_plug_in)
{
    SettingsDestinations destinations;
    destinations.setPage(SettingsPageId::aiModel,
                         [](SettingsPageContext &context) -> QWidget * { return new KeyPage(context.actions); });
    // The status text captures this variable by reference, so a later change to it shows the next
    // time the text is asked for.
    int enabledServers = 2;
    // A bare object plays the part of a store. Its objectNameChanged signal serves as the change
    // notice.
    QObject serverStore;
    // A status has three parts: a function for the text, one that says whether to use the accent
    // colour, and one that subscribes a refresh callback to changes. The connection is tied to the
    // context object, so it ends when that object is destroyed.
    destinations.setStatus(SettingsPageId::mcp,
                           {[&] { return QStringLiteral("%1 active").arg(enabledServers); }, [] { return false; },
                            [&serverStore](QObject *context, std::function<void()> refresh) {
                                QObject::connect(&serverStore, &QObject::objectNameChanged, context, refresh);
                            }});
    destinations.setStatus(SettingsPageId::remoteLaptop,
                           {[] { return QStringLiteral("Studio"); }, [] { return true; }, {}});
    // The factory returns a new widget without a parent. The object name lets the test find it
    // inside the page at the end.
    destinations.addSection(SettingsSectionSlot::voiceAndFace, [](SettingsPageContext &) -> QWidget * {
        auto *section = new QLabel(QStringLiteral("voice"));
        section->setObjectName(QStringLiteral("voiceSection"));
        return section;
    });
    auto view = makeView(std::move(destinations));

    QTest::mouseClick(view->row(SettingsPageId::aiModel), Qt::LeftButton);
    // KeyPage has no Q_OBJECT macro, so qobject_cast cannot be used on it and the cast relies on
    // ordinary C++ type information.
    auto *page = dynamic_cast<KeyPage *>(view->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(&page->actions, &view->actions());
    view->pop();

    view->open(SettingsPageId::connections);
    EXPECT_EQ(view->row(SettingsPageId::mcp)->status(), QStringLiteral("2 active"));
    enabledServers = 1;
    // Changing the count alone tells nobody. Setting a new object name emits the signal, the row
    // asks for its text again, and "2 active" becomes "1 active".
    serverStore.setObjectName(QStringLiteral("changed"));
    EXPECT_EQ(view->row(SettingsPageId::mcp)->status(), QStringLiteral("1 active"));
    QLabel *remote = view->row(SettingsPageId::remoteLaptop)->statusLabel();
    EXPECT_EQ(remote->text(), QStringLiteral("Studio"));
    EXPECT_EQ(remote->palette().color(remote->foregroundRole()), Color::fromHex(theme.palette().accent))
        << "a reachable laptop reads in the accent";
    view->pop();

    view->open(SettingsPageId::behaviour);
    EXPECT_TRUE(view->currentPage()->findChild<QLabel *>(QStringLiteral("voiceSection")));
}

TEST_F(SettingsViewTest, help_flags_open_the_sheet_and_closing_it_clears_the_flag)
{
    auto view = makeView();
    // Each entry pairs a topic with the setter and getter of its flag as member pointers, so both
    // help sheets go through the same steps.
    for (auto [topic, set, flag] :
         {std::tuple{"ollama", &SettingsPageActions::setShowOllamaHelp, &SettingsPageActions::showOllamaHelp},
          std::tuple{"mlx", &SettingsPageActions::setShowMLXHelp, &SettingsPageActions::showMLXHelp}}) {
        (view->actions().*set)(true);
        // Waits for the sheet to exist and to be visible, since it need not be there when the
        // setter returns.
        ASSERT_TRUE(waitUntil([&] { return view->helpSheet() && view->helpSheet()->isVisible(); })) << topic;
        EXPECT_EQ(view->helpSheet()->title(), QStringLiteral("Output"));
        EXPECT_EQ(view->helpSheet()->property("topic").toString(), QLatin1String(topic));

        view->helpSheet()->closeViewer();

        ASSERT_TRUE(waitUntil([&] { return !view->helpSheet(); })) << topic;
        // Closing the sheet has to reset the flag, because the next step raises it again and
        // expects a new sheet.
        EXPECT_FALSE((view->actions().*flag)()) << topic;
        // The same link opens it again.
        (view->actions().*set)(true);
        ASSERT_TRUE(waitUntil([&] { return view->helpSheet() && view->helpSheet()->isVisible(); })) << topic;
        view->helpSheet()->closeViewer();
        ASSERT_TRUE(waitUntil([&] { return !view->helpSheet(); })) << topic;
    }
}

TEST_F(SettingsViewTest, the_storage_probe_runs_once_off_the_window_thread)
{
    auto keychain = SettingsKeychain::install();
    // With adds refused, the probe cannot store anything in the keychain, and the label is
    // expected to report the local file instead.
    keychain->refuseAdds = true;
    // Forgets an answer that an earlier test may have left in the process, so a probe really takes
    // place here.
    CredentialStorageLabel::resetForTesting();
    // The count is compared with this starting value, so the check does not assume that the reset
    // brings it back to zero.
    const int probesBefore = CredentialStorageLabel::probeCount();
    auto view = makeView();

    view->open(SettingsPageId::diagnostics);
    auto *label = view->currentPage()->findChild<QLabel *>(QStringLiteral("credentialStorageLabel"));
    ASSERT_TRUE(label);
    // The answer arrives from another thread, so the text is polled, with a limit passed
    // explicitly.
    ASSERT_TRUE(waitUntil([&] { return label->text() == QStringLiteral("Local file (0600)"); }, 20000))
        << label->text().toStdString();
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(0xff, 0x95, 0x00)) << "orange when not Keychain";

    // Another visit and another window in the same process reuse the answer.
    view->pop();
    view->open(SettingsPageId::diagnostics);
    auto again = makeView();
    again->open(SettingsPageId::diagnostics);
    auto *secondLabel = again->currentPage()->findChild<QLabel *>(QStringLiteral("credentialStorageLabel"));
    // Read without waiting: the known answer must be there as soon as the second window opens its
    // page.
    EXPECT_EQ(secondLabel->text(), QStringLiteral("Local file (0600)"));
    EXPECT_EQ(CredentialStorageLabel::probeCount(), probesBefore + 1);
    EXPECT_EQ(keychain->probes(), 1);
    EXPECT_FALSE(keychain->probeOnWindowThread);

    keychain->refuseAdds = false;
    SettingsKeychain::uninstall();
    // Comes after the test keychain is gone, so that later tests do not inherit the "Local file"
    // answer obtained from it.
    CredentialStorageLabel::resetForTesting();
}

} // namespace
