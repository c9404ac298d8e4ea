// The update checks against a version host and a laptop companion of our own
// on loopback.
#include "config/RelaySession.h"
#include "diagnostics/SoftwareUpdateModel.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteClient.h"
#include "secrets/SecretStore.h"
#include "support/FakeCompanion.h"
#include "support/FakeRelay.h"
#include "support/LocalHttpServer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

// Failures name the state and its text.
static void PrintTo(const SoftwareUpdateModel::Status &status, std::ostream *out)
{
    *out << "state " << int(status.state) << " \"" << status.text.toStdString() << '"';
}

namespace vantle::test {
namespace {

using State = SoftwareUpdateModel::State;
using Status = SoftwareUpdateModel::Status;

// Paths as the host sees them. The app's file lies under the base itself, while the two companion
// files share the vantleagent folder, which endpoints() passes as the second base. A change to
// either folder there needs the same change here, or the routes no longer match what the model
// asks for.
constexpr auto AppFile = "/downloads/app-meta.json";
constexpr auto MetaFile = "/vantleagent/downloads/meta.json";
constexpr auto DesktopFile = "/vantleagent/downloads/desktop.json";

LocalHttpServer::Reply answer(int status, const QByteArray &body)
{
    return {status, body};
}

// Builds the JSON by joining strings, so the text must hold no quote or backslash. version("1.10")
// answers {"version": "1.10", "notes": "ignored"}; the extra member shows that others beside the
// version do no harm.
LocalHttpServer::Reply version(const char *text)
{
    return {200, QByteArray(R"({"version": ")") + text + R"(", "notes": "ignored"})"};
}

// Tests using this reply either shorten the fetch timeout or drop the model while the request is
// open, so none of them waits for an answer.
LocalHttpServer::Reply hanging()
{
    LocalHttpServer::Reply reply;
    reply.hang = true;
    return reply;
}

// Holds the version host, the companion and the relay for one test, and builds models that point
// at them. A test sets routes and a connection first, then runs checked() and reads the two rows.
class SoftwareUpdateTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so no test works with a server that
    // isn't listening.
    void SetUp() override
    {
        ASSERT_TRUE(host.listen());
        ASSERT_TRUE(companion.listen());
        ASSERT_TRUE(relay.listen());
        relay.addAccount(QStringLiteral("me@example.com"), QStringLiteral("password1"));
        // The relay's host H1 leads to the same companion object as a direct connection, so a ping
        // by either way reports the same version.
        relay.addHost({QStringLiteral("H1"), QStringLiteral("Laptop"), QStringLiteral("~/code"), &companion});
        // The host's general reply, set before any route. Tests that are only about the companion
        // give AppFile no route of its own.
        host.setReply(answer(404, R"({"error": "not found"})"));
    }
    void TearDown() override
    {
        // The timeout is set on the class, not on a model, so a short one would carry over into
        // the tests that follow.
        SoftwareUpdateModel::setFetchTimeoutForTesting(0);
        // Tests leave connection details in the shared defaults and secret store. Both kinds of
        // connection are dropped here, since other tests expect the row to read "Companion not
        // connected".
        clearRelaySession();
        disconnectRemote();
    }

    // Asks the host for its address on each call, so it belongs after SetUp has made the host
    // listen.
    SoftwareUpdateModel::Endpoints endpoints() const
    {
        const QUrl base = host.url();
        return {base, QStringLiteral("downloads/vantle-agent.tar.gz"), SoftwareUpdateModel::under(base, "vantleagent")};
    }
    // The argument is the app's own installed version. The companion's installed version isn't
    // passed in; the model learns it through the ping function.
    std::unique_ptr<SoftwareUpdateModel> model(const QString &installed = QStringLiteral("1.0"))
    {
        return std::make_unique<SoftwareUpdateModel>(installed, endpoints(), &RemoteClient::pingCurrent);
    }
    // Runs one whole check and tells whether it ended in time. check() has already set checking()
    // when it returns, so the wait can't mistake a check that hasn't started for one that is done.
    // The same model can be checked again.
    static bool checked(SoftwareUpdateModel &model)
    {
        model.check();
        return waitUntil([&] { return !model.checking(); }, 15000);
    }
    // A direct connection is an address in the defaults and a token in the secret store. The
    // address is the companion's own, so it has to be listening by now.
    void connectDirectly()
    {
        UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url().toString());
        writeSecret(FakeCompanion::token(), QString::fromLatin1(RelayKeys::RemoteToken));
    }
    // Replaces earlier routes, so calling this between two checks of one model acts as a new
    // release.
    void publishCompanion(const char *meta, const char *desktop)
    {
        host.setRoute("GET", MetaFile, version(meta));
        host.setRoute("GET", DesktopFile, version(desktop));
    }

    LocalHttpServer host;
    FakeCompanion companion;
    // Declared after companion, whose address SetUp gives it, so it is destroyed before the object
    // it points to.
    FakeRelay relay;
};

TEST_F(SoftwareUpdateTest, the_app_check_reads_the_published_version)
{
    struct Case
    {
        const char *name;
        LocalHttpServer::Reply reply;
        QString installed;
        Status expected;
    };
    // Parts compare by value, so 1.10 beats 1.9 although the character 1 sorts before 9. A 200
    // answer without a usable version text counts as up to date with no text, not as an error. A
    // failing HTTP status decides before the body is looked at: the 9.9 in the 404 and 500 answers
    // is never offered.
    const QList<Case> cases{
        {"newer by value", version("1.10"), "1.9", {State::updateAvailable, "1.10"}},
        {"a longer version", version("1.2.0"), "1.2", {State::updateAvailable, "1.2.0"}},
        {"equal", version("2.0"), "2.0", {State::upToDate, {}}},
        {"nothing installed", version("1.0"), "0", {State::updateAvailable, "1.0"}},
        {"no version member", answer(200, R"({"name": "VantleAgent"})"), "1.0", {State::upToDate, {}}},
        {"a version that is no text", answer(200, R"({"version": 2})"), "1.0", {State::upToDate, {}}},
        {"not an object", answer(200, "[1, 2]"), "1.0", {State::upToDate, {}}},
        {"not found, with JSON", answer(404, R"({"version": "9.9"})"), "1.0", {State::error, "HTTP 404"}},
        {"server error, with JSON", answer(500, R"({"version": "9.9"})"), "1.0", {State::error, "HTTP 500"}},
    };
    for (const Case &c : cases) {
        host.setRoute("GET", AppFile, c.reply);
        auto update = model(c.installed);
        ASSERT_TRUE(checked(*update)) << c.name;
        EXPECT_EQ(update->appStatus(), c.expected) << c.name;
    }

    // A 200 status with a body that isn't JSON is an error, unlike JSON that merely lacks a
    // version. The text comes from the parser, so the test asks only that there is one.
    host.setRoute("GET", AppFile, answer(200, "<html>down for maintenance</html>"));
    auto update = model();
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->appStatus().state, State::error);
    EXPECT_FALSE(update->appStatus().text.isEmpty()) << "the parser's description";
}

TEST_F(SoftwareUpdateTest, an_unreachable_host_is_an_error_for_both_rows)
{
    // Nothing is expected to listen on this port, so the fetches fail without any HTTP status. The
    // app row then carries a text that is checked only for being there, while the companion row
    // has one fixed sentence.
    auto update = std::make_unique<SoftwareUpdateModel>(
        "1.0", SoftwareUpdateModel::Endpoints{QUrl("http://127.0.0.1:9/"), "x", QUrl("http://127.0.0.1:9/v/")},
        &RemoteClient::pingCurrent);
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->appStatus().state, State::error);
    EXPECT_FALSE(update->appStatus().text.isEmpty());
    EXPECT_EQ(update->companionStatus(), (Status{State::error, "Could not reach server"}));

    // A base without a scheme is reported as "Bad URL" on the app row. The empty companion base
    // gives the same sentence as a host that can't be reached. The check must still come to an end
    // in both cases.
    auto bad = std::make_unique<SoftwareUpdateModel>(
        "1.0", SoftwareUpdateModel::Endpoints{QUrl("not a base"), "x", QUrl()}, &RemoteClient::pingCurrent);
    ASSERT_TRUE(checked(*bad));
    EXPECT_EQ(bad->appStatus(), (Status{State::error, "Bad URL"}));
    EXPECT_EQ(bad->companionStatus(), (Status{State::error, "Could not reach server"}));
}

TEST_F(SoftwareUpdateTest, the_newest_companion_file_wins_and_a_failed_one_is_skipped)
{
    struct Case
    {
        const char *name;
        LocalHttpServer::Reply meta;
        LocalHttpServer::Reply desktop;
        Status expected;
    };
    // A file that fails is left out even if its body names a higher version: the 9 in the 500
    // answer loses to 1.5 from the other file. Only when both files fail does the row turn into an
    // error.
    const QList<Case> cases{
        {"desktop newer", version("1.4"), version("1.5"), {State::updateAvailable, "1.5"}},
        {"meta newer", version("1.10"), version("1.9"), {State::updateAvailable, "1.10"}},
        {"meta missing", answer(404, "{}"), version("1.5"), {State::updateAvailable, "1.5"}},
        {"meta failing with a version", answer(500, R"({"version": "9"})"), version("1.5"),
         {State::updateAvailable, "1.5"}},
        {"desktop not JSON", version("1.4"), answer(200, "oops"), {State::updateAvailable, "1.4"}},
        {"both missing", answer(404, "{}"), answer(503, "{}"), {State::error, "Could not reach server"}},
    };
    for (const Case &c : cases) {
        host.setRoute("GET", MetaFile, c.meta);
        host.setRoute("GET", DesktopFile, c.desktop);
        auto update = model();
        ASSERT_TRUE(checked(*update)) << c.name;
        EXPECT_EQ(update->companionStatus(), c.expected) << c.name;
        // With no companion connected there is no installed version to compare with, so whatever
        // version was found is shown as available.
        EXPECT_EQ(update->companionSubtitle(), QStringLiteral("Companion not connected")) << c.name;
    }
}

TEST_F(SoftwareUpdateTest, a_connected_companion_is_compared_by_its_ping)
{
    connectDirectly();
    publishCompanion("1.4", "1.5");
    auto update = model();
    // Before the first ping the subtitle has only the address. The version is added once the ping
    // has answered.
    EXPECT_EQ(update->companionSubtitle(), QStringLiteral("Connected: ") + companion.url().toString());
    ASSERT_TRUE(checked(*update));
    // The higher of the two files, 1.5, is compared with the 1.4.2 from the ping.
    EXPECT_EQ(update->companionStatus(), (Status{State::updateAvailable, "1.5"}));
    EXPECT_EQ(update->companionInstalled(), QStringLiteral("1.4.2"));
    EXPECT_EQ(update->companionSubtitle(), QStringLiteral("Connected: ") + companion.url().toString() + " · v1.4.2");

    // The higher file is now 1.4.2, equal to the installed version, so the same model goes from an
    // available update back to up to date.
    publishCompanion("1.4.2", "1.3");
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->companionStatus().state, State::upToDate);

    // A later failed ping keeps the version the last answer gave.
    publishCompanion("1.6", "1.3");
    // Only the ping fails here; the version files still answer. An available 1.6 would also show
    // if the model had forgotten the installed version, so the check of companionInstalled() is
    // the one that proves it was kept.
    companion.setOverride(answer(500, R"({"error": "down"})"));
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->companionStatus(), (Status{State::updateAvailable, "1.6"}));
    EXPECT_EQ(update->companionInstalled(), QStringLiteral("1.4.2"));
}

TEST_F(SoftwareUpdateTest, a_ping_without_a_version_counts_as_1_10)
{
    connectDirectly();
    // A successful ping with no version member. That is not the same as a failed ping, which
    // leaves the last known version in place.
    companion.setOverride(answer(200, R"({"host": "fake-laptop", "workspace": "/w"})"));
    publishCompanion("1.10", "1.9");
    auto update = model();
    ASSERT_TRUE(checked(*update));
    // The higher file, 1.10, equals the assumed version. If the missing version were taken as
    // unknown, this would read as an available update.
    EXPECT_EQ(update->companionStatus().state, State::upToDate);
    EXPECT_TRUE(update->companionSubtitle().endsWith(QStringLiteral(" · v1.10")));

    publishCompanion("1.10", "1.11");
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->companionStatus(), (Status{State::updateAvailable, "1.11"}));
}

TEST_F(SoftwareUpdateTest, a_relay_laptop_without_a_stored_name_reads_relay)
{
    ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("me@example.com"),
                                 FakeRelay::tokenFor(QStringLiteral("me@example.com"))));
    // Writes only the host's id. selectRelayHost() would store a name as well, and the subtitle
    // would then show that name instead of the word relay.
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::HostId), QStringLiteral("H1"));
    publishCompanion("1.4", "1.5");
    auto update = model();
    EXPECT_EQ(update->companionSubtitle(), QStringLiteral("Connected: relay"));
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->companionSubtitle(), QStringLiteral("Connected: relay · v1.4.2"));
    EXPECT_EQ(update->companionStatus(), (Status{State::updateAvailable, "1.5"}));

    // No check runs between this call and the next line, so the subtitle takes the name from what
    // is stored at that moment and keeps the version from the earlier ping.
    selectRelayHost(QStringLiteral("H1"), QStringLiteral("Work laptop"), std::nullopt);
    EXPECT_EQ(update->companionSubtitle(), QStringLiteral("Connected: Work laptop · v1.4.2"));
}

TEST_F(SoftwareUpdateTest, outcomes_land_app_first_and_checking_ends_last)
{
    host.setRoute("GET", AppFile, version("2.0"));
    publishCompanion("1.4", "1.5");
    auto update = model();
    QList<std::tuple<State, State, bool>> seen;
    // Connected before check(), so the snapshots include changes signalled while check() itself is
    // still running.
    QObject::connect(update.get(), &SoftwareUpdateModel::changed, update.get(), [&] {
        seen.append({update->appStatus().state, update->companionStatus().state, update->checking()});
    });
    update->check();
    EXPECT_TRUE(update->checking());
    EXPECT_EQ(update->appStatus().state, State::checking);
    EXPECT_EQ(update->companionStatus().state, State::checking);
    ASSERT_TRUE(waitUntil([&] { return !update->checking(); }, 15000));
    // Each snapshot has to fit the order: the app may be settled while the companion is still
    // checking, but not the other way round, and checking() may turn false only once the companion
    // has settled.
    for (const auto &[app, companionState, checking] : seen) {
        if (companionState != State::checking)
            EXPECT_NE(app, State::checking) << "the companion never settles before the app";
        if (!checking)
            EXPECT_NE(companionState, State::checking);
    }
    // The last signal must come after checking() has turned false, or a listener that only reads
    // on changed would go on showing a running check.
    EXPECT_EQ(std::get<2>(seen.last()), false);
}

TEST_F(SoftwareUpdateTest, a_fetch_is_bounded_in_time_and_size)
{
    host.setRoute("GET", AppFile, hanging());
    // A complete and valid answer, but with 70 * 1024 = 71680 bytes of padding it is over the size
    // limit. Without the limit the row would read as 1.5 available instead of an error.
    host.setRoute("GET", MetaFile, answer(200, "{\"version\": \"1.5\", \"pad\": \"" + QByteArray(70 * 1024, 'x') + "\"}"));
    host.setRoute("GET", DesktopFile, hanging());
    // Set before the check, so that the two hanging answers are given up well within the time
    // checked() waits.
    SoftwareUpdateModel::setFetchTimeoutForTesting(300);
    auto update = model();
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->appStatus().state, State::error);
    EXPECT_EQ(update->companionStatus(), (Status{State::error, "Could not reach server"}));
}

TEST_F(SoftwareUpdateTest, an_endless_version_file_is_cut_off_at_its_cap)
{
    // The body opens a string that is never closed, so what was read up to the cap can't be parsed
    // as a version either.
    host.setRoute("GET", AppFile, {.body = R"({"version": ")", .endless = true});
    host.setRoute("GET", MetaFile, {.body = R"({"version": ")", .endless = true});
    host.setRoute("GET", DesktopFile, {.body = R"({"version": ")", .endless = true});
    auto update = model();
    ASSERT_TRUE(checked(*update));
    EXPECT_EQ(update->appStatus().state, State::error);
    EXPECT_EQ(update->companionStatus().state, State::error);
    // Three answers, each ended just past its cap.
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(host.endlessBytesSent(), vantle::test::LocalHttpServer::EndlessBound);
}

TEST_F(SoftwareUpdateTest, a_check_ends_with_its_model)
{
    host.setRoute("GET", AppFile, hanging());
    host.setRoute("GET", MetaFile, hanging());
    auto update = model();
    update->check();
    // Waits until two requests have reached the host, so the model is destroyed in the middle of
    // its check and not before it began.
    ASSERT_TRUE(waitUntil([&] { return host.requests().size() >= 2; }));
    update.reset();
    // Counted after the model is gone. The event loop then gets a turn, in which a leftover
    // callback would ask for the next file and raise the count.
    const qsizetype asked = host.requests().size();
    QCoreApplication::processEvents();
    EXPECT_EQ(host.requests().size(), asked) << "no further file is asked for";
}

TEST_F(SoftwareUpdateTest, download_links_are_the_base_and_a_fixed_path)
{
    // The links come from the endpoints alone, so no check has to run first.
    auto update = model();
    EXPECT_EQ(update->appDownloadURL(), SoftwareUpdateModel::under(host.url(), "downloads/vantle-agent.tar.gz"));
    EXPECT_EQ(update->companionDownloadURL()->path(), QStringLiteral("/vantleagent/download.html"));

    // The host names here are not this computer, so http is refused and there is no link at all.
    // The model above got its links over http because its host is on loopback.
    const SoftwareUpdateModel plain("1.0", {QUrl("http://vantle.dev/"), "p.tar.gz", QUrl("http://downloads.example/v/")},
                                    &RemoteClient::pingCurrent);
    EXPECT_EQ(plain.appDownloadURL(), std::nullopt) << "plain http only to this computer";
    EXPECT_EQ(plain.companionDownloadURL(), std::nullopt);
    // The base has no closing slash and the path has a leading one, yet they join with a single
    // slash. The ? and # are encoded as %3F and %23, so they stay part of the path and start
    // neither a query nor a fragment.
    const SoftwareUpdateModel secure("1.0", {QUrl("https://vantle.dev"), "/downloads/a.tar.gz?x#y", QUrl()},
                                     &RemoteClient::pingCurrent);
    EXPECT_EQ(secure.appDownloadURL(), QUrl("https://vantle.dev/downloads/a.tar.gz%3Fx%23y"));
}

} // namespace
} // namespace vantle::test
