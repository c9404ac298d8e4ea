#include "conversation-model/IdleCompanion.h"
#include "config/AccountScope.h"
#include "project/ChildEnvironment.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "support/TestEnvironment.h"
#include "config/SettingsStore.h"
#include "accounts/UsageStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/RuntimeBridge.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QCoro/QCoroTimer>
#include <QJsonArray>
#include <gtest/gtest.h>

using vantle::test::FakeRuntime;
using vantle::test::TempProject;
using vantle::test::waitUntil;
using Context = IdleCompanion::Context;

namespace {

// A companion on a clock the test moves, speaking into a list.
class CompanionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings = std::make_unique<SettingsStore>(defaults);
        settings->setIdleChat(true);
        settings->setSpeakReplies(true);
        settings->setIdleChatMinutes(5);
        settings->setIdleChatAI(false);
        settings->setIdleChatDailyCap(5);
        companion = std::make_unique<IdleCompanion>(seams());
        companion->setContextProvider([this] { return context; });
    }

    IdleCompanion::Seams seams()
    {
        IdleCompanion::Seams s = IdleCompanion::Seams::defaults(*settings, usage, vantle::test::runtimeBridge());
        s.now = [this] { return now; };
        s.speakSpontaneous = [this](const QString &line) { said << line; };
        s.pick = [](int) { return 0; };
        s.settings = [this]() -> SettingsStore & { return *settings; };
        s.runPython = [this](QString code) -> QCoro::Task<QString> {
            codes << code;
            co_return answer;
        };
        return s;
    }

    void advance(int seconds) { now = now.addSecs(seconds); }

    QDateTime now = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::LocalTime);
    // Six fixed lines to choose from, so four recent ones never use them up.
    Context context{QStringLiteral("shop"), 2, true, false};
    UserDefaults defaults;
    std::unique_ptr<SettingsStore> settings;
    AccountScope accountScope;
    UsageStore usage{accountScope};
    std::unique_ptr<IdleCompanion> companion;
    QStringList said;
    QStringList codes;
    QString answer;
};

} // namespace

TEST_F(CompanionTest, speaks_after_the_idle_minutes_and_then_once_per_that_many)
{
    // Ticks every 20 s; the first remark comes at the first tick at or after 5 minutes.
    for (int i = 0; i < 14; ++i) {
        advance(20);
        companion->tick();
    }
    EXPECT_TRUE(said.isEmpty()); // 280 s
    advance(20);
    companion->tick(); // 300 s
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(companion->lastSpokenAt(), now);
    advance(299);
    companion->tick();
    EXPECT_EQ(said.size(), 1);
    advance(1);
    companion->tick();
    EXPECT_EQ(said.size(), 2);

    // Sending a line starts the count again; so does a busy session.
    companion->recordActivity();
    advance(299);
    companion->tick();
    EXPECT_EQ(said.size(), 2);
    context.isBusy = true;
    advance(301);
    companion->tick();
    EXPECT_EQ(companion->lastActivity(), now);
    context.isBusy = false;
    advance(299);
    companion->tick();
    EXPECT_EQ(said.size(), 2);
    advance(1);
    companion->tick();
    EXPECT_EQ(said.size(), 3);
}

TEST_F(CompanionTest, stays_quiet_when_switched_off_or_without_a_voice)
{
    const struct
    {
        bool idleChat, speakReplies, voiceOnly;
        bool speaks;
    } cases[] = {
        {false, true, true, false}, {true, false, false, false}, {true, false, true, true}, {true, true, false, true}};
    for (const auto &c : cases) {
        settings->setIdleChat(c.idleChat);
        settings->setSpeakReplies(c.speakReplies);
        settings->setVoiceOnlyOutput(c.voiceOnly);
        IdleCompanion fresh(seams());
        fresh.setContextProvider([this] { return context; });
        said.clear();
        advance(3600);
        fresh.tick();
        EXPECT_EQ(said.size(), c.speaks ? 1 : 0) << c.idleChat << c.speakReplies << c.voiceOnly;
    }
    // Without a context provider the session counts as busy: nothing is ever said.
    IdleCompanion unseeing(seams());
    said.clear();
    advance(3600);
    unseeing.tick();
    EXPECT_TRUE(said.isEmpty());
}

TEST_F(CompanionTest, the_fixed_lines_follow_what_is_open)
{
    const struct
    {
        Context context;
        QStringList candidates;
    } cases[] = {
        {{std::nullopt, 3, true, false},
         {QStringLiteral("There's still 3 items on the list. Want me to pick up the next one?"),
          QStringLiteral("3 Items left to go whenever you're ready."), QStringLiteral("I'm here when you need me."),
          QStringLiteral("Take your time. Just say what you need next.")}},
        {{QStringLiteral("ml-env"), 1, false, false},
         {QStringLiteral("There's still one item on the list. Want me to pick up the next one?"),
          QStringLiteral("One Item left to go whenever you're ready."),
          QStringLiteral("Still on ml-env. Say the word and I'll carry on."),
          QStringLiteral("I've got ml-env open here when you want to get back to it."),
          QStringLiteral("Tell me what you'd like to build and I'll get started."),
          QStringLiteral("Ready when you are.")}},
        {{QString(), 0, false, false},
         {QStringLiteral("Tell me what you'd like to build and I'll get started."),
          QStringLiteral("Ready when you are.")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(companion->cannedCandidates(c.context), c.candidates);
}

TEST_F(CompanionTest, recent_lines_are_not_repeated_and_all_used_up_means_silence)
{
    // Two candidates without history; each is said once, then nothing.
    context = Context{std::nullopt, 0, false, false};
    for (int i = 0; i < 2; ++i) {
        advance(300);
        companion->tick();
    }
    EXPECT_EQ(said, (QStringList{QStringLiteral("Tell me what you'd like to build and I'll get started."),
                                 QStringLiteral("Ready when you are.")}));
    const auto spokenAt = companion->lastSpokenAt();
    advance(300);
    companion->tick();
    EXPECT_EQ(said.size(), 2);
    EXPECT_EQ(companion->lastSpokenAt(), spokenAt); // nothing recorded: the next tick tries again
    // A new candidate in the context speaks again; the recent list keeps four.
    context.hasHistory = true;
    for (int i = 0; i < 3; ++i) {
        advance(300);
        companion->tick();
        context.openTodos += 2;
    }
    EXPECT_EQ(said.size(), 5);
    EXPECT_EQ(companion->recent().size(), 4);
    EXPECT_EQ(companion->recent().first(), said.at(1));
}

TEST_F(CompanionTest, the_request_text_describes_the_session)
{
    EXPECT_EQ(IdleCompanion::requestText({std::nullopt, 0, false, false}, {}),
              QStringLiteral("Say one friendly line to someone who has paused mid-session, given: the session has not "
                             "started yet. It can nudge them back to the work, or just be a pleasant aside. Do not "
                             "repeat any of these: (nothing yet)"));
    EXPECT_EQ(
        IdleCompanion::requestText({QStringLiteral("web"), 2, true, false}, {QStringLiteral("a"), QStringLiteral("b")}),
        QStringLiteral("Say one friendly line to someone who has paused mid-session, given: open project: web; 2 "
                       "unfinished task(s). It can nudge them back to the work, or just be a pleasant aside. Do "
                       "not repeat any of these: a / b"));
    EXPECT_TRUE(IdleCompanion::requestText({QString(), 0, true, false}, {})
                    .startsWith(QStringLiteral("Say one friendly line to someone who has paused mid-session. It can")));
}

TEST_F(CompanionTest, generated_answers_are_cleaned_or_dropped)
{
    const struct
    {
        QString answer;
        std::optional<QString> line;
    } cases[] = {
        {QStringLiteral("  \"Back soon?\"  \nsecond line"), QStringLiteral("Back soon?")},
        {QStringLiteral("**`Nice progress so far.`**"), QStringLiteral("Nice progress so far.")},
        {QStringLiteral("'ok'"), QStringLiteral("ok")},
        {QStringLiteral("\"x\""), std::nullopt},
        {QStringLiteral("   \n  "), std::nullopt},
        {QString(200, QLatin1Char('a')), QString(200, QLatin1Char('a'))},
        {QString(201, QLatin1Char('a')), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IdleCompanion::cleanGeneratedLine(c.answer), c.line) << c.answer.toStdString();
}

TEST_F(CompanionTest, the_daily_cap_is_counted_before_asking_and_starts_again_each_day)
{
    settings->setIdleChatAI(true);
    answer = QStringLiteral("ERROR: no model");
    for (int i = 0; i < 5; ++i) {
        advance(300);
        companion->tick();
        ASSERT_TRUE(waitUntil([&] { return said.size() == i + 1; }));
    }
    // Failed requests count too, and each fell back to a fixed line.
    EXPECT_EQ(codes.size(), 5);
    EXPECT_EQ(companion->countToday(), 5);
    advance(300);
    companion->tick();
    ASSERT_TRUE(waitUntil([&] { return said.size() == 6; }));
    EXPECT_EQ(codes.size(), 5); // over the cap: not asked
    EXPECT_EQ(scopedDefaults().value(QStringLiteral("idleChat.day")).toString(), QStringLiteral("2026-03-04"));

    now = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::LocalTime);
    EXPECT_EQ(companion->countToday(), 0);
    answer = QStringLiteral("Agent not configured");
    companion->tick();
    ASSERT_TRUE(waitUntil([&] { return codes.size() == 6; }));
    EXPECT_EQ(companion->countToday(), 1);
}

TEST_F(CompanionTest, an_answer_after_the_user_came_back_is_dropped)
{
    settings->setIdleChatAI(true);
    IdleCompanion::Seams slow = seams();
    int asked = 0;
    // Answers on a later turn of the event loop, as the runtime does.
    slow.runPython = [&](QString) -> QCoro::Task<QString> {
        ++asked;
        co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        co_return QStringLiteral("Welcome back!");
    };
    IdleCompanion waiting(slow);
    waiting.setContextProvider([this] { return context; });
    advance(300);
    waiting.tick();
    waiting.recordActivity(); // the user types while the line is being made
    EXPECT_FALSE(waitUntil([&] { return !said.isEmpty(); }, 300));
    EXPECT_EQ(asked, 1);
    // Without the interruption the same answer is said.
    advance(600);
    waiting.tick();
    EXPECT_TRUE(waitUntil([&] { return said == QStringList{QStringLiteral("Welcome back!")}; }))
        << asked << " " << said.join(QLatin1Char('|')).toStdString();
}

TEST_F(CompanionTest, an_on_device_model_answers_uncounted)
{
    settings->setIdleChatAI(true);
    QString prompt;
    companion->setOnDeviceModel([] { return true; },
                                [&](QString text) -> QCoro::Task<QString> {
                                    prompt = text;
                                    co_return QStringLiteral("*Still here.*");
                                });
    advance(300);
    companion->tick();
    ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); }));
    EXPECT_EQ(said.first(), QStringLiteral("Still here."));
    EXPECT_TRUE(prompt.startsWith(IdleCompanion::GuideText + QStringLiteral("\n\nSay one friendly line")));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(companion->countToday(), 0);
}

TEST(IdleCompanionRuntime, the_runtime_gets_both_texts_as_base64_and_usage_lines_are_counted)
{
    AccountScope accountScope;
    ChildEnvironment::resetForTesting();
    AppPaths::overrideForTesting(vantle::test::testHome());
    FakeRuntime runtime;
    TempProject project;
    PythonBridge bridge;
    const QString folder = project.path();
    bridge.setWorkingFolderProvider([folder] { return folder; });
    runtime.setAnswer(QStringLiteral("agent_ios.complete"),
                      QStringLiteral("@@USAGE@@ {\"input_tokens\":7,\"output_tokens\":5}\n\"Fancy a break?\"\n"));

    UserDefaults settingsDefaults;
    SettingsStore settings{settingsDefaults};
    settings.setIdleChat(true);
    settings.setSpeakReplies(true);
    settings.setIdleChatAI(true);
    QDateTime now = QDateTime::currentDateTime();
    QStringList said;
    UsageStore usage{accountScope};
    IdleCompanion::Seams seams = IdleCompanion::Seams::defaults(settings, usage, bridge);
    seams.now = [&] { return now; };
    seams.settings = [&]() -> SettingsStore & { return settings; };
    seams.speakSpontaneous = [&](const QString &line) { said << line; };
    IdleCompanion companion(seams);
    const Context context{QStringLiteral("quote\"and\nnewline"), 0, true, false};
    companion.setContextProvider([&] { return context; });
    const qint64 tokensBefore = usage.totalTokens();

    now = now.addSecs(600);
    companion.tick();
    ASSERT_TRUE(waitUntil([&] { return !said.isEmpty(); }, 20000));
    EXPECT_EQ(said, QStringList{QStringLiteral("Fancy a break?")});
    EXPECT_EQ(usage.totalTokens(), tokensBefore + 12);

    const auto calls = runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("complete"));
    ASSERT_EQ(calls.size(), 1);
    const QJsonArray args = calls[0].value(QStringLiteral("args")).toArray();
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args[0].toString().toLatin1())), IdleCompanion::GuideText);
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(args[1].toString().toLatin1())),
              IdleCompanion::requestText(context, {}));
}
