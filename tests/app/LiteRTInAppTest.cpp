/*
 * Runs the whole program with a small dummy file as its on-device model and checks that the
 * missing runtime is reported as an answer and not as a hang or a silent failure. The model file
 * is written first, then the window is opened and the provider and model are picked, which makes
 * the edge server load it. Two typed prompts must each be answered by a card with the same error,
 * and the log must hold it as well.
 */
#include "InAppTest.h"

#include "conversation-screen/TranscriptList.h"
#include "core/AppLog.h"
#include "ondevice/EdgeServer.h"
#include "ondevice/LiteRTLMEdgeLLM.h"
#include "platform/AppPaths.h"
#include "platform/SerialQueue.h"
#include "platform/UserDefaults.h"
#include "render/HTMLCard.h"
#include "support/Screenshot.h"

#include <QDir>
#include <QFile>

namespace vantle::test {
namespace {

// The whole program with a ".litertlm" model picked for the on-device
// provider: the model is prepared, but the runtime it needs is missing on
// this platform, so every request answers with that error.
class LiteRTInApp : public InAppTest
{
protected:
    // The provider is switched back while the program still exists, so the change goes through its
    // own settings store; the base class then destroys the program. The stored model name is
    // removed last, when no running program is left to use it.
    void TearDown() override
    {
        appSettings().selectProvider(Provider::claude);
        InAppTest::TearDown();
        UserDefaults::standard().remove(QStringLiteral("settings.model.edge"));
    }
};

} // namespace

TEST_F(LiteRTInApp, an_agent_prompt_and_edgetest_answer_that_the_runtime_is_missing)
{
    const QString models = AppPaths::documentsDir() + QStringLiteral("/models");
    QDir().mkpath(models);
    QFile file(models + QStringLiteral("/gemma-app.litertlm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is filler. Loading still counts as done with it, because the error under test
    // appears when the backend is asked to answer.
    file.write(QByteArray(128, 'g'));
    file.close();
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    appSettings().selectProvider(Provider::edge);
    appSettings().setModel(QStringLiteral("gemma-app"));
    EdgeServer &edge = app->edgeServer();
    // Picking the model starts a load that ends later. Both conditions are needed, as the name
    // alone doesn't say that loading is over.
    ASSERT_TRUE(waitUntil(
        [&] { return edge.loadedModelName() == QStringLiteral("gemma-app") && !edge.isLoading(); }, 30000));
    ASSERT_NE(dynamic_cast<LiteRTLMEdgeLLM *>(edge.backend().get()), nullptr);

    // The record is the test process's: earlier tests' calls stay in it.
    const qsizetype guardsBefore = runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("guard_deterministic")).size();
    const qsizetype sendsBefore = runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("send")).size();
    const QString error
        = QStringLiteral("[litert-lm native-tools error: LiteRT-LM runtime is not available on this platform]");
    const std::optional<TerminalLine> answer = cardAnswering(*screen, QStringLiteral("agent build me a landing page"));
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->text.trimmed().endsWith(error)) << answer->text.toStdString();
    EXPECT_EQ(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("guard_deterministic")).size(),
              guardsBefore + 1);
    // The guard ran once for the agent prompt, yet no send was recorded: the on-device backend
    // gave the answer, not the runtime's agent.
    EXPECT_EQ(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("send")).size(), sendsBefore);

    const std::optional<TerminalLine> test = cardAnswering(*screen, QStringLiteral("agent edgetest hi"));
    ASSERT_TRUE(test.has_value());
    EXPECT_TRUE(test->text.contains(error)) << test->text.toStdString();

    // An empty job run in step with the log queue returns after the lines queued before it are
    // written, so the file read next is complete.
    appLogQueue().sync([] {});
    const QString log = appLogToday();
    EXPECT_TRUE(log.contains(QStringLiteral("🟡 LiteRTLMEdgeLLM: warm-up init failed: LiteRT-LM runtime is not "
                                            "available on this platform")));
    EXPECT_TRUE(log.contains(QStringLiteral("🔴 ") + error));
    // A picture for a look by eye once both answer cards have laid out their pages.
    auto *list = screen->findChild<TranscriptList *>();
    ASSERT_NE(list, nullptr);
    for (const TerminalLine &card : {*answer, *test}) {
        auto *htmlCard = list->rowFor(card.id)->findChild<HTMLCard *>();
        ASSERT_NE(htmlCard, nullptr);
        // A card starts at StartHeight and grows once its page is laid out; a picture taken
        // earlier could show an empty card.
        ASSERT_TRUE(waitUntil([&] { return htmlCard->cardHeight() > HTMLCard::StartHeight; }, 30000));
        list->scrollArea()->ensureWidgetVisible(htmlCard);
    }
    EXPECT_TRUE(saveScreenshot(*screen->window(), QStringLiteral("litertlm-error")));
}

} // namespace vantle::test
