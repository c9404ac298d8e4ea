/*
 * Drives crash detection and bug reporting through the whole application, partly in this process
 * and partly by starting the real binary as a child with a temporary home. The crash tests turn on
 * a sentinel file: a session that ends without removing it counts as a crash at the next start,
 * which keeps a pending record in the settings and offers it in an alert. So the in-process tests
 * write the sentinel before they build the program, then follow the record to the alert, to the
 * prompt sent to the runtime, or to its removal. The bug-report test starts from a draft on the
 * router instead and sends it to an HTTP server on the loopback interface.
 */
#include "InAppTest.h"

#include "app/ContentView.h"
#include "config/RelaySession.h"
#include "console/DiagnosticCommands.h"
#include "core/AppLog.h"
#include "diagnostics-screen/BugReportReviewView.h"
#include "diagnostics/BugReportReviewModel.h"
#include "diagnostics/CrashReporter.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/RelayReply.h"
#include "support/RuntimeBridge.h"
#include "support/Screenshot.h"
#include "theme/ThemeStore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

namespace vantle::test {
namespace {

// Added to the sentinel's "since" value to get seconds since the Unix epoch: 763047655 becomes
// 1741354855.
constexpr double ReferenceDateOffset = 978307200.0;

// The crash alert, the crash command and the bug-report sheet in the whole
// program, and the real program ended by SIGKILL while active.
class DiagnosticsInApp : public InAppTest
{
protected:
    void SetUp() override
    {
        InAppTest::SetUp();
        // A sentinel left by an earlier test would raise an alert here, so each test starts
        // without one and writes its own when it needs it.
        CrashReporter::removeSentinel();
    }
    void TearDown() override
    {
        // The program goes first. A sentinel it wrote while still running would otherwise appear
        // after the removal below and reach the next test.
        InAppTest::TearDown();
        CrashReporter::removeSentinel();
        // The pending record is kept in the settings, apart from the sentinel file, so removing
        // the file alone would leave the crash on offer.
        UserDefaults::standard().remove(QString::fromLatin1(CrashReporter::kPendingKey));
        clearRelaySession();
        // The account is reloaded after the session is cleared, so that it does not go on holding
        // the relay session a test saved.
        account().reloadForTesting();
    }

    // Writes the given bytes as the file a lost session leaves. Call it before the program is
    // built, since the crash is expected to be pending as soon as the window shows. The ASSERT
    // returns from this helper only: a failed open fails the test, but the caller runs on.
    static void leaveSentinel(const QByteArray &bytes)
    {
        QDir().mkpath(AppPaths::appDataDir());
        QFile file(CrashReporter::sentinelPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Asks the content view again on each poll, because the alert may not exist yet at the first
    // one. Gives null without a window or when the wait runs out, so callers check the result
    // before using it.
    QMessageBox *awaitAlert()
    {
        ContentView *content = window ? window->contentView() : nullptr;
        if (!content || !waitUntil([&] { return content->crashAlert() && content->crashAlert()->isVisible(); }))
            return nullptr;
        return content->crashAlert();
    }

    // Saves one picture for each theme: "crash-alert" gives "diagnostics-crash-alert-dark" and
    // "diagnostics-crash-alert-light".
    void shoot(QWidget &widget, const QString &name)
    {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            // Lets events queued by the theme change run before the picture is taken.
            QCoreApplication::processEvents();
            saveScreenshot(widget,
                           QStringLiteral("diagnostics-") + name
                               + (theme == AppTheme::light ? QStringLiteral("-light") : QStringLiteral("-dark")));
        }
        // The loop ends on the light theme, which the rest of the test would otherwise keep.
        app->theme().setTheme(AppTheme::matrix);
    }
};

// The real program in a home of its own, on the offscreen platform, which
// activates its window when shown.
void startProgram(QProcess &process, const QString &home, const QList<std::pair<QString, QString>> &extra = {})
{
    QDir().mkpath(home + QStringLiteral("/run"));
    // The XDG rules want the runtime folder open to its owner alone, and Qt complains about other
    // permissions.
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Starts from this process's environment so that the child keeps its search paths. An insert
    // replaces an inherited value, so the user's own XDG folders do not reach the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home + QStringLiteral("/Documents"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Its runtime answers from files of its own, not this test's.
    env.insert(QStringLiteral("VANTLE_FAKE_SCRIPT"), home + QStringLiteral("/fake-script.json"));
    env.insert(QStringLiteral("VANTLE_FAKE_RECORD"), home + QStringLiteral("/fake-record.jsonl"));
    // The extras come last, so a caller can also override a value set above.
    for (const auto &[name, value] : extra)
        env.insert(name, value);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home);
    // Joins the error output to the standard output, so the readAll() printed after a failed wait
    // shows both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Returns before the program is up, so callers wait for a file it writes. The caller's
    // QProcess must outlive the wait, because its destructor kills a child that still runs.
    process.start(QStringLiteral(VANTLE_AGENT_BINARY), {});
}

// Looks for the raw bytes in the .ini files below the folder, without needing to know which of
// them the program uses. A missing folder or an unreadable file counts as no match, so it can be
// polled before the child has written anything.
bool anySettingsFileHolds(const QString &folder, const QByteArray &text)
{
    QDirIterator files(folder, {QStringLiteral("*.ini")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(text))
            return true;
    }
    return false;
}

// Uses two child programs in one home, then replays the crash in this process. The first child
// shows that a kill leaves the sentinel and the second that the next start records it. The alert's
// widgets can only be examined in this process, so the first child's bytes are copied here.
TEST_F(DiagnosticsInApp, a_program_killed_while_active_shows_the_crash_alert_at_its_next_start)
{
    QTemporaryDir home;
    const QString sentinelPath = home.path() + QStringLiteral("/.local/share/vantle-agent/crash.sentinel");
    QProcess first;
    startProgram(first, home.path());
    // The sentinel shows that the child has become active. A kill before that would leave nothing
    // to find.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(sentinelPath); }, 90000)) << first.readAll().constData();
    QFile sentinelFile(sentinelPath);
    ASSERT_TRUE(sentinelFile.open(QIODevice::ReadOnly));
    // Kept in memory because the second program runs in the same home and works on the same path.
    const QByteArray sentinel = sentinelFile.readAll();
    sentinelFile.close();
    ::kill(pid_t(first.processId()), SIGKILL);
    // The signal is only sent above, so the end of the process is awaited before the file is
    // checked. SIGKILL cannot be handled, so the program gets no chance to tidy up.
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(sentinelPath)) << "a killed session leaves its sentinel";
    const QJsonObject lost = QJsonDocument::fromJson(sentinel).object();
    EXPECT_EQ(lost.value("build").toString(), CrashReporter::appBuildString());

    // Its next start records the lost session in its settings.
    QProcess second;
    startProgram(second, home.path());
    ASSERT_TRUE(waitUntil(
        [&] { return anySettingsFileHolds(home.path() + QStringLiteral("/.config"), "crash.pending.json"); }, 90000))
        << second.readAll().constData();
    // A hard end does no harm here: the record is already on disk and the first sentinel has been
    // copied.
    second.kill();
    second.waitForFinished(30000);

    // The same sentinel in this program's folders: the alert, with the lost
    // session's build and start.
    leaveSentinel(sentinel);
    ASSERT_TRUE(openWindow());
    QMessageBox *alert = awaitAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), QString::fromUtf8(ContentView::CrashAlertTitle));
    EXPECT_EQ(alert->informativeText(), QString::fromUtf8(ContentView::CrashAlertMessage));
    QStringList buttons;
    // The texts are gathered without regard to order, because QMessageBox arranges its buttons by
    // platform.
    for (QAbstractButton *button : alert->buttons())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Diagnose with AI")));
    EXPECT_TRUE(buttons.contains(QStringLiteral("Not now")));
    EXPECT_EQ(alert->defaultButton()->text(), QStringLiteral("Diagnose with AI"));
    const auto &pending = app->services().crashes().pending();
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->build, lost.value("build").toString());
    ASSERT_TRUE(pending->crashedAt.has_value());
    // Both sides are brought to Unix seconds. The tolerance of 0.01 s leaves room for crashedAt
    // being read in whole milliseconds.
    EXPECT_NEAR(double(pending->crashedAt->toMSecsSinceEpoch()) / 1000.0,
                lost.value("since").toDouble() + ReferenceDateOffset, 0.01);
    shoot(*alert, QStringLiteral("crash-alert"));

    // "Not now" clears it for good.
    QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("crashNotNow")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return window->contentView()->crashAlert() == nullptr; }));
    EXPECT_FALSE(app->services().crashes().pending().has_value());
    // The record must leave the settings as well as memory, or the next start would offer the same
    // crash again.
    EXPECT_FALSE(UserDefaults::standard().contains(QString::fromLatin1(CrashReporter::kPendingKey)));
}

// The crash is pending from the start, but its alert waits while the sign-in view is up. Skipping
// the sign-in is enough to bring it, with no new start.
TEST_F(DiagnosticsInApp, no_alert_while_the_sign_in_view_shows_then_it_comes_with_the_main_window)
{
    leaveSentinel(R"json({"since":763047655,"build":"0.9 (7)"})json");
    account().setSkipped(false);
    app = std::make_unique<VantleAgentApp>(runtimeBridge());
    window = app->showMainWindow();
    ContentView *content = window->contentView();
    ASSERT_NE(content->signInView(), nullptr);
    // Checked together with the missing alert below: the alert is held back, not lost.
    EXPECT_TRUE(app->services().crashes().pending().has_value());
    EXPECT_EQ(content->crashAlert(), nullptr);
    account().setSkipped(true);
    EXPECT_NE(awaitAlert(), nullptr);
}

TEST_F(DiagnosticsInApp, diagnose_with_ai_submits_crash_with_both_playbooks_and_the_redacted_report)
{
    // Logged before the program starts, so that the report has a token and a home folder to
    // redact. The prompt must still hold the words around them.
    appLog(QStringLiteral("🔑 calling with Bearer sk-live-ABCDEFGH1234 from /home/ann/code"));
    leaveSentinel(R"json({"since":763047655,"build":"0.9 (7)"})json");
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("It was an out-of-memory end."));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QMessageBox *alert = awaitAlert();
    ASSERT_NE(alert, nullptr);
    // The record is the test program's: earlier tests' requests are in it too.
    const auto sends = [] { return runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("send")).size(); };
    // Counted just before the click, so that with 4 earlier requests exactly the fifth is awaited.
    const auto before = sends();
    QTest::mouseClick(alert->findChild<QPushButton *>(QStringLiteral("crashDiagnose")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sends() == before + 1; }, 60000));
    // isRunning() is also false before a run begins, so this wait means something only after the
    // request has been seen.
    ASSERT_TRUE(waitUntil([&] { return !screen->model().agentRun().isRunning(); }, 60000));
    EXPECT_EQ(router().tab(), 0);
    EXPECT_FALSE(app->services().crashes().pending().has_value());
    EXPECT_EQ(window->contentView()->crashAlert(), nullptr);

    const QJsonArray args
        = runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("send")).last().value("args").toArray();
    // The runtime gets the prompt as base64 of its UTF-8 bytes, in the first argument, and this
    // undoes both steps.
    const QString prompt = QString::fromUtf8(QByteArray::fromBase64(args.at(0).toString().toLatin1()));
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("@@TRUSTED_APP_PROMPT@@\n")));
    // Searched as one string, so the playbook's text must follow its own heading directly.
    EXPECT_TRUE(prompt.contains(QStringLiteral("# CRASH DIAGNOSIS playbook\n")
                                + DiagnosticCommands::resourceSkillText(QStringLiteral("crash-diagnosis"))));
    EXPECT_TRUE(prompt.contains(QStringLiteral("# CRASH REPORT playbook\n")
                                + DiagnosticCommands::resourceSkillText(QStringLiteral("crash-report"))));
    EXPECT_TRUE(prompt.contains(QStringLiteral("- App build: 0.9 (7)\n")));
    EXPECT_TRUE(prompt.contains(QStringLiteral("calling with Bearer [redacted] from /home/[user]/code")));
    // Looks for the token's tail alone, so a token masked only at its front fails too.
    EXPECT_FALSE(prompt.contains(QStringLiteral("ABCDEFGH1234")));

    // A second "/crash" finds nothing left.
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("/crash")));
    EXPECT_TRUE(screen->model().transcript().lines().last().html.value_or(QString()).contains(
        QStringLiteral("No crash recorded since the last launch.")));
    // With no crash pending the command answers by itself and sends the runtime nothing.
    EXPECT_EQ(sends(), before + 1);
}

// The counterpart of the killed program. The sentinel is first seen to exist, so its absence
// afterwards means that it was removed and not that it was never written.
TEST_F(DiagnosticsInApp, quitting_leaves_no_crash_behind)
{
    // The program quits itself after a while through QCoreApplication::quit,
    // the call behind the File menu's Quit.
    QTemporaryDir home;
    const QString sentinelPath = home.path() + QStringLiteral("/.local/share/vantle-agent/crash.sentinel");
    QProcess program;
    startProgram(program, home.path(), {{QStringLiteral("VANTLE_QUIT_AFTER_MS"), QStringLiteral("10000")}});
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(sentinelPath); }, 90000)) << program.readAll().constData();
    ASSERT_TRUE(waitUntil([&] { return program.state() == QProcess::NotRunning; }, 90000));
    // Tells an end of the program's own from one by a signal; the exit code is not looked at.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_FALSE(QFile::exists(sentinelPath)) << "a quit removes the sentinel without passing through inactive";

    // The menu item is there and is the one that quits.
    ASSERT_TRUE(openWindow());
    // Looked up but not triggered, since quitting would act on this test's own application.
    auto *quit = window->menuBar()->findChild<QAction *>(QStringLiteral("quitAction"));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST_F(DiagnosticsInApp, the_review_sheet_opens_for_a_draft_and_files_it_on_the_loopback_relay)
{
    LocalHttpServer relay;
    ASSERT_TRUE(relay.listen());
    // Other paths get an empty success, so further requests from the signed-in program do not
    // fail. Only "/bug" answers with the address that the status label shows.
    relay.setResponder([](const LocalHttpServer::Request &request) {
        if (request.path == "/bug")
            return relayReply(200, R"({"url":"https://bugs.vantle.dev/77"})");
        return relayReply(200, "{}");
    });
    // Saved before the reload that picks it up, and both before the window opens, so the program
    // starts with this relay.
    ASSERT_TRUE(saveRelaySession(relay.url().toString(), QStringLiteral("ann@example.org"),
                                 QStringLiteral("eyJhaWQiOiJhY2N0LTEifQ.sig")));
    account().reloadForTesting();
    ASSERT_TRUE(openWindow());
    ContentView *content = window->contentView();
    // Setting the draft on the router is all it takes to open the sheet.
    router().setBugReportDraft(BugReportDraft{QStringLiteral("B1"),
                                                         QStringLiteral("Crash when loading a model"),
                                                         QStringLiteral("## What happened\nThe app stopped.")});
    ASSERT_TRUE(waitUntil([&] { return content->bugReportSheet() && content->bugReportSheet()->isVisible(); }));
    BugReportReviewView *sheet = content->bugReportSheet();
    EXPECT_EQ(sheet->titleField()->text(), QStringLiteral("Crash when loading a model"));
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Send to the VantleAgent team"));
    shoot(*sheet, QStringLiteral("bug-report"));

    QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().sent(); }, 15000));
    // Counts "/bug" alone, as the relay may get other requests. Two would mean that one click
    // filed the report twice.
    const auto bugRequests = std::count_if(relay.requests().begin(), relay.requests().end(),
                                           [](const auto &request) { return request.path == "/bug"; });
    EXPECT_EQ(bugRequests, 1);
    EXPECT_EQ(sheet->statusLabel()->text(), QStringLiteral("Filed: https://bugs.vantle.dev/77"));
    EXPECT_EQ(sheet->sendButton()->text(), QStringLiteral("Sent"));
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->discardButton()->text(), QStringLiteral("Close"));
    shoot(*sheet, QStringLiteral("bug-report-sent"));

    QTest::mouseClick(sheet->discardButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return content->bugReportSheet() == nullptr; }));
    // The router must lose the draft along with the sheet, as the draft is what opened it.
    EXPECT_FALSE(router().bugReportDraft().has_value());
}

} // namespace
} // namespace vantle::test
