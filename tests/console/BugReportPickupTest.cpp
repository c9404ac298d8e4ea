#include "DispatcherTestSupport.h"

#include "console/BugReportPickup.h"
#include "project/AppRouter.h"
#include "runtime/AgentRunner.h"
#include "support/HostileProject.h"

#include <QJsonArray>

namespace vantle::test {
namespace {

// Agent runs whose runtime drafts a bug report into the side channel, picked
// up by the real seam after each run.
class BugReportPickupTest : public DispatcherTest
{
protected:
    void SetUp() override
    {
        DispatcherTest::SetUp();
        AgentRunSeams seams;
        seams.pickUpBugReport = &BugReportPickup::pickUp;
        parts.agent = std::make_unique<AgentRunner>(std::move(seams));
        QObject::connect(&stores.router, &AppRouter::bugReportDraftChanged, &receiver, [this] { ++drafts; });
    }

    ConsoleSnapshot snapshot() override
    {
        ConsoleSnapshot snapshot;
        snapshot.settings.provider = u"claude"_qs;
        snapshot.settings.model = u"claude-sonnet-4-6"_qs;
        snapshot.settings.key = u"sk-ant-AAAA"_qs;
        snapshot.settings.thinking = u"off"_qs;
        snapshot.settings.permission = u"auto"_qs;
        snapshot.settings.replyStyle = u"detail"_qs;
        snapshot.inputs.projectRoot = project.path();
        return snapshot;
    }

    // The runtime's reply to the next request: writes the request file first.
    void runtimeDrafts(const QByteArray &content)
    {
        runtime.setAnswer(
            u"agent_ios.send"_qs,
            QJsonObject{{u"steps"_qs, QJsonArray{QJsonObject{{u"write"_qs, QString::fromLatin1(RequestFile)},
                                                             {u"content"_qs, QString::fromUtf8(content)}},
                                                 QJsonObject{{u"print"_qs, u"Filed."_qs}}}}});
    }

    // Runs an agent line and then one more line, so any hop the pickup made
    // to this thread has been queued before we look.
    void runAgentLine()
    {
        EXPECT_TRUE(pageOf(run(u"agent report the crash"_qs)).contains(u"Filed."_qs));
        run(u"echo settled"_qs);
        QCoreApplication::processEvents();
    }

    static constexpr auto RequestFile = BugReportPickup::RequestFile;
    QObject receiver;
    int drafts = 0;
};

TEST_F(BugReportPickupTest, a_drafted_report_reaches_the_review_sheet_once_and_its_file_goes)
{
    runtimeDrafts(R"({"title": "Crash on save", "body": "Steps:\n1. save"})");
    runAgentLine();
    ASSERT_TRUE(waitUntil([&] { return drafts == 1; }));
    const auto draft = stores.router.bugReportDraft();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->title, u"Crash on save"_qs);
    EXPECT_EQ(draft->body, u"Steps:\n1. save"_qs);
    EXPECT_EQ(draft->id, draft->id.toUpper());
    EXPECT_FALSE(QUuid::fromString(draft->id).isNull());
    EXPECT_FALSE(project.exists(QString::fromLatin1(RequestFile)));

    // The next run finds nothing.
    runtime.setAnswer(u"agent_ios.send"_qs, u"Filed."_qs);
    runAgentLine();
    EXPECT_EQ(drafts, 1);
}

TEST_F(BugReportPickupTest, a_request_file_that_is_not_a_fresh_valid_report_stays_and_is_ignored)
{
    const QString request = QString::fromLatin1(RequestFile);
    struct Case
    {
        const char *name;
        QByteArray content;
    };
    for (const Case &c : {Case{"no body", R"({"title": "t"})"}, Case{"body not text", R"({"title": "t", "body": 3})"},
                          Case{"no object", R"(["title", "body"])"}, Case{"not json", "title: t"}}) {
        runtimeDrafts(c.content);
        runAgentLine();
        EXPECT_EQ(drafts, 0) << c.name;
        EXPECT_EQ(project.read(request), c.content) << c.name;
    }

    HostileProject hostile(project.path());
    const QDateTime start = QDateTime::currentDateTimeUtc();
    const QByteArray valid = R"({"title": "t", "body": "b"})";
    // Written before the run began.
    ASSERT_TRUE(hostile.writeDated(request, valid, start.addSecs(-120)));
    EXPECT_FALSE(BugReportPickup::take(project.path(), start));
    EXPECT_TRUE(project.exists(request));
    // A link to a report elsewhere.
    project.write(u"elsewhere.json"_qs, valid);
    QFile::remove(project.filePath(request));
    ASSERT_TRUE(hostile.link(request, project.filePath(u"elsewhere.json"_qs)));
    EXPECT_FALSE(BugReportPickup::take(project.path(), start));
    EXPECT_TRUE(QFileInfo(project.filePath(request)).isSymLink());
    // Over the size limit.
    QFile::remove(project.filePath(request));
    QByteArray large = R"({"title": "t", "body": ")" + QByteArray(BugReportPickup::MaxBytes, 'x') + R"("})";
    project.write(request, large);
    EXPECT_FALSE(BugReportPickup::take(project.path(), start));
    EXPECT_TRUE(project.exists(request));
    // A folder of that name.
    QFile::remove(project.filePath(request));
    project.mkdir(request);
    EXPECT_FALSE(BugReportPickup::take(project.path(), start));
    EXPECT_EQ(drafts, 0);
}

} // namespace
} // namespace vantle::test
