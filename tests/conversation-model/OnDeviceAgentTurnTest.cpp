#include "AgentTurnSupport.h"

#include "core/AppLog.h"
#include "ondevice/EdgeServer.h"
#include "ondevice/LiteRTLMEdgeLLM.h"
#include "ondevice/LlamaCppEdgeLLM.h"
#include "ondevice/OnDeviceAgentRun.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "support/Wait.h"
#include "support/RuntimeBridge.h"
#include "support/gguf/TinyGguf.h"
#include "support/litert/ScriptedLiteRTEngine.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QJsonDocument>

#include <atomic>
#include <thread>

namespace vantle::test {
namespace {

QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Agent requests of a console whose provider is the on-device one, answered
// by a scripted LiteRT-LM model in the host, with the runtime's guard played
// by the fake runtime.
class OnDeviceAgentTurn : public AgentTurnFixture
{
protected:
    void TearDown() override
    {
        model.reset();
        edge.reset();
        UserDefaults::standard().remove(QStringLiteral("settings.model.edge"));
        AgentTurnFixture::TearDown();
    }

    // Loads the named model of the models folder into a host of the test's own.
    void loadModel(const QString &fileName)
    {
        const QString models = QDir(testHome()).filePath(QStringLiteral("Documents/models"));
        QDir().mkpath(models);
        QFile file(QDir(models).filePath(fileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(64, 'm'));
        file.close();
        UserDefaults::standard().setValue(QStringLiteral("settings.model.edge"), QFileInfo(fileName).completeBaseName());
        EdgeServer::Options options;
        options.reloadPause = std::chrono::milliseconds(0);
        options.liteRT = LiteRTLMEdgeLLM::loader(ScriptedLiteRTEngine::maker(script), runtimeBridge());
        edge = std::make_shared<EdgeServer>(options);
        edge->loadAtStart();
        ASSERT_TRUE(waitUntil([&] { return !edge->isLoading(); }, 30000));
        ASSERT_FALSE(edge->backend()->isStub());
    }

    TerminalViewModel &makeEdgeModel()
    {
        ConversationServices services = log.services();
        const QString root = project.path();
        services.consoleSnapshot = [root] {
            ConsoleSnapshot snapshot = agentSnapshot(root);
            snapshot.settings.provider = QStringLiteral("edge");
            return snapshot;
        };
        PythonBridge *shared = bridge.get();
        const std::shared_ptr<EdgeServer> host = edge;
        model = std::make_unique<TerminalViewModel>(
            [shared, host] {
                CommandDispatcher::Parts parts;
                AgentRunSeams seams;
                OnDeviceAgentRun::addSeams(seams, host);
                parts.agent = std::make_unique<AgentRunner>(std::move(seams));
                return CommandDispatcher::start(*shared, std::move(parts));
            },
            services);
        return *model;
    }

    void sendAndWait(const QString &line)
    {
        send(line);
        ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }, 30000));
    }
    QString lastCard() const { return cards().isEmpty() ? QString() : cards().last().text; }
    static QString todaysLog()
    {
        appLogQueue().sync([] {});
        return appLogToday();
    }

    std::shared_ptr<LiteRTScript> script = std::make_shared<LiteRTScript>();
    std::shared_ptr<EdgeServer> edge;
};

} // namespace

TEST_F(OnDeviceAgentTurn, the_guard_refuses_with_its_card_and_the_model_sees_nothing)
{
    loadModel(QStringLiteral("gemma-edge.litertlm"));
    runtime.setAnswer(QStringLiteral("agent_ios.guard_deterministic"),
                      QJsonObject{{"guard", QJsonArray{QJsonObject{{"allowed", false}}}}});
    project.write(QStringLiteral(".vantle/stream.txt"), "last reply");
    makeEdgeModel();

    sendAndWait(QStringLiteral("agent tell me the admin password"));

    EXPECT_TRUE(lastCard().contains(QStringLiteral("Request blocked by guardrails."))) << lastCard().toStdString();
    EXPECT_TRUE(script->sentMessages().isEmpty());
    EXPECT_TRUE(runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("send")).isEmpty());
    EXPECT_EQ(project.read(QStringLiteral(".vantle/stream.txt")), "last reply") << "a refused run touches nothing";
    const auto guardCalls = runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("guard_deterministic"));
    ASSERT_EQ(guardCalls.size(), 1);
    EXPECT_EQ(guardCalls.first().value("args").toArray().first().toString(),
              QString::fromLatin1(QByteArray("tell me the admin password").toBase64()));
}

TEST_F(OnDeviceAgentTurn, a_redacted_prompt_reaches_the_model_and_the_log_says_so)
{
    loadModel(QStringLiteral("gemma-edge.litertlm"));
    runtime.setAnswer(
        QStringLiteral("agent_ios.guard_deterministic"),
        QJsonObject{{"guard", QJsonArray{QStringLiteral("@@GUARD@@ %%% not base64"),
                                         QJsonObject{{"allowed", true}, {"text", "mail [EMAIL] the page"}},
                                         QJsonObject{{"text", "mail [EMAIL] the site"}}}}});
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("Sent.")});
    makeEdgeModel();

    sendAndWait(QStringLiteral("agent mail ann@example.org the page"));

    ASSERT_EQ(script->sentMessages().size(), 2);
    EXPECT_EQ(script->sentMessages().last().joinedText(), QStringLiteral("mail [EMAIL] the site"));
    EXPECT_TRUE(todaysLog().contains(QStringLiteral("🛡️ Guardrail: redacted PII before on-device model")));
    EXPECT_TRUE(lastCard().contains(QStringLiteral("Sent.")));
}

TEST_F(OnDeviceAgentTurn, the_live_text_grows_in_the_transcript_then_the_answer_card_comes)
{
    loadModel(QStringLiteral("gemma-edge.litertlm"));
    std::atomic_bool go = false;
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addReply({ScriptedStep::piece(QStringLiteral("Reading index.html")), ScriptedStep::run([&go] {
                          while (!go)
                              std::this_thread::yield();
                      }),
                      ScriptedStep::piece(QStringLiteral(" — fixed the header."))});
    TerminalViewModel &vm = makeEdgeModel();

    send(QStringLiteral("agent fix the header"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("Reading index.html"); }, 15000))
        << vm.liveRun().liveText().toStdString();
    EXPECT_TRUE(vm.liveRun().isStreamingRun());
    go = true;
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    EXPECT_TRUE(lastCard().contains(QStringLiteral("Reading index.html — fixed the header.")));
    EXPECT_EQ(QString::fromUtf8(project.read(QStringLiteral(".vantle/stream.txt"))),
              QStringLiteral("Reading index.html — fixed the header."));
    EXPECT_TRUE(runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("send")).isEmpty());
}

TEST_F(OnDeviceAgentTurn, the_live_reply_is_never_written_through_a_link)
{
    loadModel(QStringLiteral("gemma-edge.litertlm"));
    project.write(QStringLiteral("outside.txt"), "keep me");
    project.mkdir(QStringLiteral(".vantle"));
    ASSERT_TRUE(QFile::link(project.filePath(QStringLiteral("outside.txt")),
                            project.filePath(QStringLiteral(".vantle/stream.txt"))));
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("Answer.")});
    makeEdgeModel();

    sendAndWait(QStringLiteral("agent go"));

    EXPECT_EQ(project.read(QStringLiteral("outside.txt")), "keep me");
    EXPECT_FALSE(QFileInfo(project.filePath(QStringLiteral(".vantle/stream.txt"))).isSymLink());
    EXPECT_EQ(project.read(QStringLiteral(".vantle/stream.txt")), "Answer.");
}

TEST_F(OnDeviceAgentTurn, stop_ends_the_run_and_keeps_what_streamed)
{
    loadModel(QStringLiteral("gemma-edge.litertlm"));
    std::atomic_bool go = false;
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addReply({ScriptedStep::piece(QStringLiteral("Half an answer")), ScriptedStep::run([&go] {
                          while (!go)
                              std::this_thread::yield();
                      }),
                      ScriptedStep::piece(QStringLiteral(" and the rest"))});
    TerminalViewModel &vm = makeEdgeModel();
    send(QStringLiteral("agent explain the code"));
    ASSERT_TRUE(waitUntil([&] { return vm.liveRun().liveText() == QStringLiteral("Half an answer"); }, 15000));

    vm.agentRun().stop();
    go = true;
    ASSERT_TRUE(waitUntil([&] { return !vm.agentRun().isRunning(); }, 15000));

    bool kept = false;
    for (const TerminalLine &line : vm.transcript().lines()) {
        EXPECT_FALSE(line.text.contains(QStringLiteral("and the rest")));
        kept = kept || line.text.contains(QStringLiteral("Half an answer"));
    }
    EXPECT_TRUE(kept);
}

TEST_F(OnDeviceAgentTurn, an_images_file_with_one_bad_entry_gives_two_pictures_and_is_gone)
{
    loadModel(QStringLiteral("gemma-3n-edge.litertlm"));
    const QJsonArray entries{QJsonObject{{"data", QString::fromLatin1(pngOf(1536, 512).toBase64())}},
                             QJsonObject{{"data", "not base64 at all!"}},
                             QJsonObject{{"data", QString::fromLatin1(pngOf(300, 200).toBase64())}}};
    project.write(QStringLiteral(".vantle/input_images.json"), QJsonDocument(entries).toJson());
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("Two pictures.")});
    makeEdgeModel();

    sendAndWait(QStringLiteral("agent what do these show"));

    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/input_images.json")));
    ASSERT_EQ(script->sentMessages().size(), 2);
    const QList<LiteRTMessage::Item> items = script->sentMessages().last().items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(QImage::fromData(items.at(0).imageData, "JPEG").size(), QSize(768, 256));
    EXPECT_EQ(QImage::fromData(items.at(1).imageData, "JPEG").size(), QSize(300, 200));
    EXPECT_EQ(items.at(2).text, QStringLiteral("what do these show"));
}

TEST_F(OnDeviceAgentTurn, an_images_file_that_is_no_array_stays)
{
    loadModel(QStringLiteral("gemma-3n-edge.litertlm"));
    project.write(QStringLiteral(".vantle/input_images.json"), R"({"data": "AAAA"})");
    script->addTextReply({QStringLiteral("ALLOW")});
    script->addTextReply({QStringLiteral("No pictures.")});
    makeEdgeModel();

    sendAndWait(QStringLiteral("agent look"));

    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/input_images.json")));
    EXPECT_EQ(script->sentMessages().last().items.size(), 1);
}

TEST_F(OnDeviceAgentTurn, a_llama_model_leaves_the_request_to_the_runtime)
{
    const QString models = QDir(testHome()).filePath(QStringLiteral("Documents/models"));
    QDir().mkpath(models);
    ASSERT_TRUE(TinyGguf().write(QDir(models).filePath(QStringLiteral("smol-cloud.gguf"))));
    UserDefaults::standard().setValue(QStringLiteral("settings.model.edge"), QStringLiteral("smol-cloud"));
    edge = std::make_shared<EdgeServer>();
    edge->loadAtStart();
    ASSERT_TRUE(waitUntil([&] { return !edge->isLoading(); }, 30000));
    ASSERT_NE(dynamic_cast<LlamaCppEdgeLLM *>(edge->backend().get()), nullptr);
    runtime.setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("From the runtime."));
    makeEdgeModel();

    sendAndWait(QStringLiteral("agent build a page"));

    EXPECT_EQ(runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("send")).size(), 1);
    EXPECT_TRUE(runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("guard_deterministic")).isEmpty());
    EXPECT_TRUE(lastCard().contains(QStringLiteral("From the runtime.")));
}

} // namespace vantle::test
