/*
 * Checks how the assets model finds the app in a project, starts the icon tool and picks up the
 * icon it wrote. Tests arrange folders and files first, call refreshed() to get a model that has
 * looked at them, and then start a run and wait for runFinished. What the model sent is read from
 * the fake runtime's call log, and what it made of the answer from its status, icon path and
 * image. The exact Python text is checked apart from any run, through the static script builder.
 */
#include "projects/AssetsModel.h"

#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Encodes a small picture of one colour in memory. The buffer writes straight into the byte array,
// so no file is needed on the way.
QByteArray pngOf(const QColor &colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AssetsModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    // The bridge may be shut down only after the run has ended and the model that uses it is gone.
    // The model is null in a test that never called refreshed().
    void TearDown() override
    {
        if (model) {
            EXPECT_TRUE(waitUntil([&] { return !model->busy(); }, 20000));
        }
        model.reset();
        bridge.shutDown();
        resetProjectRootForTesting();
    }

    // Each call replaces the model, so a reference from an earlier call is dead afterwards. A test
    // calls it again after changing the folders on disk, because a model knows only what its last
    // look found.
    AssetsModel &refreshed()
    {
        model = std::make_unique<AssetsModel>(bridge);
        model->refresh();
        EXPECT_TRUE(waitUntil([&] { return !model->refreshing(); }));
        return *model;
    }

    // Starts a run with a prompt or an image, the other being left without a value. Returns false
    // if no end is signalled within 20 seconds. The spy is made before the run so that a quick end
    // is not missed.
    bool runAndAwait(const std::optional<QString> &prompt, const std::optional<QString> &image)
    {
        QSignalSpy finished(model.get(), &AssetsModel::runFinished);
        model->run(prompt, image);
        return waitUntil([&] { return !finished.isEmpty(); }, 20000);
    }

    QString appArgumentSent() const
    {
        const QList<QJsonObject> calls = runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.make_app_icon"));
        return calls.isEmpty() ? QStringLiteral("<none>")
                               : calls.last().value(QStringLiteral("kwargs")).toObject().value(QStringLiteral("app")).toString();
    }

    FakeRuntime runtime;
    PythonBridge bridge;
    TempProject project;
    std::unique_ptr<AssetsModel> model;
};

TEST_F(AssetsModelTest, finds_the_app_and_the_app_argument)
{
    struct Case
    {
        const char *name;
        QStringList folders;
        // No value means that no app may be found, which is different from an empty string.
        std::optional<QString> appDir; // relative to the root; "" is the root
        QString appName;
        QString appArgument;
    };
    // The cases cover these rules: a workspace wins over a project beside it, an app in ios/ is
    // sent as "ios", and Pods projects do not count in either place.
    const QList<Case> cases{
        {"Notes.xcodeproj in the root", {QStringLiteral("Notes.xcodeproj")}, QString(), QStringLiteral("Notes"), QString()},
        {"in ios/", {QStringLiteral("ios/Notes.xcodeproj")}, QStringLiteral("ios"), QStringLiteral("Notes"),
         QStringLiteral("ios")},
        {"a workspace beside a project",
         {QStringLiteral("Notes.xcodeproj"), QStringLiteral("Workspace.xcworkspace")}, QString(),
         QStringLiteral("Workspace"), QString()},
        {"Pods only", {QStringLiteral("Pods.xcodeproj"), QStringLiteral("ios/Pods.xcodeproj")}, std::nullopt, QString(), {}},
    };
    int index = 0;
    for (const Case &c : cases) {
        // Folders inside the project the runtime started in, which stays.
        const QString root = project.filePath(QStringLiteral("case%1").arg(++index));
        projectStore.setCurrentRoot(QUrl::fromLocalFile(root), true);
        for (const QString &name : c.folders)
            project.mkdir(QStringLiteral("case%1/").arg(index) + name);
        AssetsModel &assets = refreshed();
        // This has to be an ASSERT, as the value is dereferenced below.
        ASSERT_EQ(assets.appDir().has_value(), c.appDir.has_value()) << c.name;
        if (!c.appDir)
            continue;
        // For the second case this is the root followed by /ios; for an app in the root it is the
        // root without a trailing slash.
        EXPECT_EQ(*assets.appDir(), c.appDir->isEmpty() ? root : root + u'/' + *c.appDir) << c.name;
        EXPECT_EQ(assets.appName(), c.appName) << c.name;
        ASSERT_TRUE(runAndAwait(QStringLiteral("a rocket"), std::nullopt)) << c.name;
        // All cases share one runtime, so only the last call in its log belongs to this case.
        EXPECT_EQ(appArgumentSent(), c.appArgument) << c.name;
    }
}

TEST_F(AssetsModelTest, generate_sends_the_exact_script_and_the_new_icon_shows)
{
    project.mkdir(QStringLiteral("ios/Notes.xcodeproj"));
    AssetsModel &assets = refreshed();
    EXPECT_TRUE(assets.iconImage().isNull());
    EXPECT_EQ(assets.iconPath(), std::nullopt);

    // Every argument travels as base64, so quotes and line breaks in a prompt cannot end the
    // Python string early. The folder "ios" becomes aW9z, for example. The image has no value and
    // is therefore left out of the call.
    const QString script = AssetsModel::makeAppIconScript(project.path(), QStringLiteral("ios"),
                                                          QStringLiteral("a green \"coin\"\n"), std::nullopt);
    EXPECT_EQ(script, QStringLiteral("import agent, base64\n"
                                     "def d(s): return base64.b64decode(s).decode()\n"
                                     "_t = agent.Tools(d(\"%1\"))\n"
                                     "print(_t.make_app_icon(app=d(\"aW9z\"), prompt=d(\"YSBncmVlbiAiY29pbiIK\")))")
                          .arg(QString::fromLatin1(project.path().toUtf8().toBase64())));

    assets.setPrompt(QStringLiteral("  a green \"coin\"\n"));
    QSignalSpy finished(&assets, &AssetsModel::runFinished);
    assets.generate();
    // Both hold as soon as generate() returns, before any event has been handled.
    EXPECT_TRUE(assets.busy());
    EXPECT_EQ(assets.status(), QString::fromUtf8(AssetsModel::GeneratingIcon));
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));

    const QJsonObject call = runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.make_app_icon")).last();
    // The spaces in front and the line break at the end are gone from what was sent. The script
    // builder above kept its line break, so the trimming belongs to generate().
    EXPECT_EQ(call.value(QStringLiteral("kwargs")).toObject(),
              (QJsonObject{{QStringLiteral("app"), QStringLiteral("ios")},
                           {QStringLiteral("prompt"), QStringLiteral("a green \"coin\"")}}));
    EXPECT_FALSE(assets.busy());
    EXPECT_EQ(assets.status(), QStringLiteral("Icon set for ios"));
    EXPECT_FALSE(assets.iconImage().isNull());
    // The model has found the new icon by itself; the test did not call refresh() again after the
    // run.
    EXPECT_EQ(assets.iconPath(),
              project.filePath(QStringLiteral("ios/Assets.xcassets/AppIcon.appiconset/AppIcon.png")));
    EXPECT_EQ(assets.prompt(), QStringLiteral("  a green \"coin\"\n")) << "the prompt keeps what was typed";
}

TEST_F(AssetsModelTest, upload_sends_the_image_path)
{
    project.mkdir(QStringLiteral("Notes.xcodeproj"));
    project.write(QStringLiteral("pick.png"), pngOf(Qt::red));
    AssetsModel &assets = refreshed();
    QSignalSpy finished(&assets, &AssetsModel::runFinished);
    // A run with an image and no prompt has its own status text, different from the one for
    // generating.
    assets.run(std::nullopt, project.filePath(QStringLiteral("pick.png")));
    EXPECT_EQ(assets.status(), QString::fromUtf8(AssetsModel::SettingIcon));
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_EQ(runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.make_app_icon")).last().value(
                  QStringLiteral("kwargs")),
              (QJsonObject{{QStringLiteral("app"), QString()},
                           {QStringLiteral("image"), project.filePath(QStringLiteral("pick.png"))}}));
    // An empty app is still passed, as d(""), while the missing prompt leaves no argument behind.
    // The root "/r" is encoded as L3I=.
    EXPECT_EQ(AssetsModel::makeAppIconScript(QStringLiteral("/r"), QString(), std::nullopt, QStringLiteral("/i.png")),
              QStringLiteral("import agent, base64\ndef d(s): return base64.b64decode(s).decode()\n"
                             "_t = agent.Tools(d(\"L3I=\"))\nprint(_t.make_app_icon(app=d(\"\"), image=d(\"L2kucG5n\")))"));
}

TEST_F(AssetsModelTest, a_run_while_busy_is_dropped_and_so_is_one_without_an_app)
{
    AssetsModel &none = refreshed();
    none.run(QStringLiteral("x"), std::nullopt);
    EXPECT_FALSE(none.busy());

    project.mkdir(QStringLiteral("Notes.xcodeproj"));
    // The sleep of 300 ms keeps the first run going while the second is asked for.
    runtime.setAnswer(QStringLiteral("agent.Tools.make_app_icon"),
                      QJsonObject{{QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("sleep_ms"), 300}}}},
                                  {QStringLiteral("return"), QStringLiteral("slow")}});
    // A new model is needed, since the first one looked before the folder existed. The reference
    // named none must not be used from here on.
    AssetsModel &assets = refreshed();
    QSignalSpy finished(&assets, &AssetsModel::runFinished);
    assets.run(QStringLiteral("first"), std::nullopt);
    assets.run(QStringLiteral("second"), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    const QList<QJsonObject> calls = runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.make_app_icon"));
    // One call in the log, carrying the first prompt, shows that the second run was neither queued
    // nor put in place of the first.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls.first().value(QStringLiteral("kwargs")).toObject().value(QStringLiteral("prompt")).toString(),
              QStringLiteral("first"));
    // The text returned by the tool becomes the status unchanged.
    EXPECT_EQ(assets.status(), QStringLiteral("slow"));
}

TEST_F(AssetsModelTest, the_first_icon_set_found_is_shown_and_a_broken_file_shows_none)
{
    project.mkdir(QStringLiteral("Notes.xcodeproj"));
    project.write(QStringLiteral("Notes/Assets.xcassets/AppIcon.appiconset/AppIcon.png"), pngOf(Qt::blue));
    EXPECT_FALSE(refreshed().iconImage().isNull());
    // The same path now holds bytes that cannot be decoded. The file still exists, so the empty
    // image comes from the failed reading and not from a missing icon.
    project.write(QStringLiteral("Notes/Assets.xcassets/AppIcon.appiconset/AppIcon.png"), "not a picture");
    EXPECT_TRUE(refreshed().iconImage().isNull());
}

// Needs no fixture: the model has not looked at a project, and canGenerate() still turns true, so
// it depends on the prompt and not on a found app.
TEST(AssetsGenerate, needs_a_prompt_that_is_not_blank)
{
    PythonBridge bridge;
    AssetsModel assets(bridge);
    for (const QString &prompt : {QString(), QStringLiteral("  \t ")}) {
        assets.setPrompt(prompt);
        EXPECT_FALSE(assets.canGenerate());
    }
    assets.setPrompt(QStringLiteral("a rocket"));
    EXPECT_TRUE(assets.canGenerate());
}

} // namespace
