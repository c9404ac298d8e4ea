/*
 * Checks the wizard from its parsing helpers up to a finished creation, with a fake runtime
 * answering in place of the real one. A printed catalogue becomes groups of templates, one of
 * which is selected; a name and an open folder then allow create(), whose outcome ends up either
 * in a failure text or in the folder callback. The plain tests call static functions and need no
 * fixture, while the fixture tests share a store, a bridge and a list of created folders. Answers
 * have to be set on the fake before the step that asks for them, and most checks come after a
 * wait, since loading and creating finish later.
 */
#include "projects/NewProjectWizardModel.h"

#include "project/ProjectStore.h"
#include "runtime/PythonBridge.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QDir>
#include <QJsonArray>
#include <QSignalSpy>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// Derives the remaining texts from the id and the need, so a test can tell items apart by id
// alone: "python-cli" with "python" gives the name "python-cli app", the summary "A python-cli"
// and the label "PYTHON".
QJsonObject templateJson(const QString &id, const QString &needs, const QString &run = QStringLiteral("./run.sh"))
{
    return {{QStringLiteral("id"), id},         {QStringLiteral("name"), id + QStringLiteral(" app")},
            {QStringLiteral("summary"), QStringLiteral("A ") + id},
            {QStringLiteral("needs"), needs},   {QStringLiteral("needs_label"), needs.toUpper()},
            {QStringLiteral("run"), run}};
}

// Two groups, the first with one template and the second with two; the tests count on these sizes
// and ids.
QString catalogLine()
{
    const QJsonArray catalog{
        QJsonObject{{QStringLiteral("group"), QStringLiteral("Apple")},
                    {QStringLiteral("items"), QJsonArray{templateJson(QStringLiteral("swiftui-ios"),
                                                                      QStringLiteral("xcode"))}}},
        QJsonObject{{QStringLiteral("group"), QStringLiteral("Other")},
                    {QStringLiteral("items"),
                     QJsonArray{templateJson(QStringLiteral("android-app"), QStringLiteral("android")),
                                templateJson(QStringLiteral("python-cli"), QStringLiteral("python"),
                                             QStringLiteral("python3 -m __PKG__"))}}}};
    // Compact output keeps the whole catalogue on one line. The indented form would spread it over
    // several, and the parser takes a single line.
    return QString::fromUtf8(QJsonDocument(catalog).toJson(QJsonDocument::Compact));
}

// Members are destroyed in reverse order, so the bridge goes before the fake runtime it was
// declared after, and the store goes last.
class NewProjectWizardModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override { projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true); }
    void TearDown() override
    {
        // The bridge stops while the folder list and the temporary project still exist, because
        // the wizard's callback writes into this fixture.
        bridge.shutDown();
        resetProjectRootForTesting();
    }

    // Builds a wizard without loading anything. The callback captures the fixture and not the
    // wizard, so it can still run after the wizard has been destroyed.
    std::unique_ptr<NewProjectWizardModel> makeWizard(std::optional<QString> preselect = {})
    {
        return std::make_unique<NewProjectWizardModel>(
            std::move(preselect), [this](const QString &folder) { created << folder; }, projectStore, bridge);
    }

    // A wizard whose catalogue has arrived.
    std::unique_ptr<NewProjectWizardModel> loadedWizard(std::optional<QString> preselect = {})
    {
        // The answer is in place before startLoading() asks for it. The catalogue is given as a
        // printed step, because the wizard finds it in the output text.
        runtime.setAnswer(QStringLiteral("project_templates.catalog"),
                          QJsonObject{{QStringLiteral("steps"),
                                       QJsonArray{QJsonObject{{QStringLiteral("print"), catalogLine()}}}}});
        auto wizard = makeWizard(std::move(preselect));
        wizard->startLoading();
        // Waiting for either outcome lets a failed load end the wait at once instead of using up
        // the 20 seconds. EXPECT is used because ASSERT cannot return from a function that has a
        // result, so the wizard comes back even when the load failed.
        EXPECT_TRUE(waitUntil([&] { return !wizard->groups().isEmpty() || wizard->loadFailed(); }, 20000));
        return wizard;
    }

    // Returns a copy of the template, or a default one with an empty id when no group holds the
    // id.
    static ProjectTemplate entry(const std::unique_ptr<NewProjectWizardModel> &wizard, const QString &id)
    {
        for (const TemplateGroup &group : wizard->groups())
            for (const ProjectTemplate &item : group.items)
                if (item.id == id)
                    return item;
        return {};
    }

    // True means only that the creation ended within 20 seconds, not that it succeeded; callers
    // look at the failure text or the folder list for that. It relies on create() setting
    // creating() before it returns, as the wait could otherwise end too early.
    bool createAndAwait(NewProjectWizardModel &wizard)
    {
        wizard.create();
        return waitUntil([&] { return !wizard.creating(); }, 20000);
    }

    // Declared ahead of the bridge so that the fake exists before the bridge is built and outlives
    // it.
    FakeRuntime runtime;
    PythonBridge bridge;
    TempProject project;
    // Every folder the wizards of one test hand over, in order; an empty list means that no
    // creation reported success.
    QStringList created;
};

// An empty catalogue and an unreadable one are different results: the first is a list of size 0,
// the second no list at all.
TEST(TemplateCatalog, reads_only_the_last_line_that_begins_with_a_bracket)
{
    const QString one = catalogLine();
    struct Case
    {
        const char *name;
        QString printed;
        std::optional<qsizetype> groups; // none: no catalogue
    };
    // The last line that starts with a bracket decides, even if an earlier one was good: a
    // complete catalogue followed by "[]" gives 0 groups, and followed by "[oops" gives none. A
    // catalogue spread over lines fails because neither "[" nor "]" is a whole array by itself.
    // One missing or mistyped key rejects the whole catalogue, not just its item.
    const QList<Case> cases{
        {"log lines around it", QStringLiteral("loading…\n") + one + QStringLiteral("\ndone\n"), 2},
        {"a later bracket line wins", one + QStringLiteral("\n[]\n"), 0},
        {"a later broken bracket line spoils it", one + QStringLiteral("\n[oops\n"), std::nullopt},
        {"spread over lines", QStringLiteral("[\n{\"group\": \"A\", \"items\": []}\n]\n"), std::nullopt},
        {"no bracket line", QStringLiteral("python3: interpreter unavailable"), std::nullopt},
        {"a missing key", QStringLiteral("[{\"group\": \"A\"}]"), std::nullopt},
        {"a mistyped key",
         QStringLiteral("[{\"group\":\"A\",\"items\":[{\"id\":1,\"name\":\"\",\"summary\":\"\",\"needs\":\"\","
                        "\"needs_label\":\"\",\"run\":\"\"}]}]"),
         std::nullopt},
        {"an empty catalogue", QStringLiteral("[]"), 0},
    };
    for (const Case &c : cases) {
        const auto groups = TemplateGroup::parseCatalog(c.printed);
        // This has to be fatal: the size check below reads the expected count, which exists only
        // when both sides agree that there is a catalogue.
        ASSERT_EQ(groups.has_value(), c.groups.has_value()) << c.name;
        if (groups) {
            EXPECT_EQ(groups->size(), *c.groups) << c.name;
        }
    }
}

TEST(ProjectNames, slug_bundle_identifier_location_and_run_line)
{
    // Each run of other characters becomes one hyphen and none stay at the ends, so "--a  b--c--"
    // gives "a-b-c". Case is kept, and "é" counts as a letter. A name without letters or digits
    // gives an empty slug.
    const QList<std::pair<QString, QString>> slugs{{QStringLiteral("My App!"), QStringLiteral("My-App")},
                                                   {QStringLiteral("--a  b--c--"), QStringLiteral("a-b-c")},
                                                   {QStringLiteral("Café 2"), QStringLiteral("Café-2")},
                                                   {QStringLiteral("!!!"), QString()}};
    for (const auto &[text, slug] : slugs)
        EXPECT_EQ(NewProjectWizardModel::slug(text), slug) << text.toStdString();

    struct Bundle
    {
        QString name, org, expected;
    };
    // The identifier is the trimmed organisation, a dot and the slug in lower case. When one part
    // is empty the dot goes too: "!!!" under "com.acme" gives "com.acme", and "Notes" under blanks
    // gives "notes".
    const QList<Bundle> bundles{{QStringLiteral("My App!"), QStringLiteral("com.example"), QStringLiteral("com.example.my-app")},
                                {QStringLiteral("!!!"), QStringLiteral(" com.acme\t"), QStringLiteral("com.acme")},
                                {QStringLiteral("Notes"), QStringLiteral("  "), QStringLiteral("notes")},
                                {QStringLiteral("  Big Notes "), QStringLiteral("org.x"), QStringLiteral("org.x.big-notes")}};
    for (const Bundle &b : bundles)
        EXPECT_EQ(NewProjectWizardModel::derivedBundleID(b.name, b.org), b.expected) << b.name.toStdString();

    struct Location
    {
        QString name, folder, expected;
    };
    // A name that matches the open folder means this project and not a subfolder. The match
    // ignores case and the difference between space and hyphen, so "My App" matches "my-app" and
    // "a b" matches "A B". The preview then shows the folder's own spelling.
    const QList<Location> locations{
        {QStringLiteral("My App"), QStringLiteral("Projects"), QStringLiteral("Projects/my-app/")},
        {QStringLiteral("My App"), QStringLiteral("my-app"), QStringLiteral("my-app/  (already this project)")},
        {QStringLiteral(" notes "), QStringLiteral("Notes"), QStringLiteral("Notes/  (already this project)")},
        {QStringLiteral("a b"), QStringLiteral("A B"), QStringLiteral("A B/  (already this project)")}};
    for (const Location &l : locations)
        EXPECT_EQ(NewProjectWizardModel::locationPreview(l.name, l.folder), l.expected) << l.name.toStdString();

    // Both placeholders take the name without its outer spaces, and a blank name is shown as "your
    // project" so the line still reads well.
    const QString run = QStringLiteral("./__NAME__/start.sh --pkg __PKG__");
    EXPECT_EQ(NewProjectWizardModel::runLine(run, QStringLiteral(" Demo ")), QStringLiteral("./Demo/start.sh --pkg Demo"));
    EXPECT_EQ(NewProjectWizardModel::runLine(run, QStringLiteral("  ")),
              QStringLiteral("./your project/start.sh --pkg your project"));
}

TEST_F(NewProjectWizardModelTest, loads_the_catalogue_and_applies_the_preselection)
{
    auto wizard = loadedWizard(QStringLiteral("python-cli"));
    ASSERT_EQ(wizard->groups().size(), 2);
    EXPECT_EQ(wizard->groups().at(1).items.size(), 2);
    // Fatal, because the next line reads through the optional selection.
    ASSERT_TRUE(wizard->selected());
    EXPECT_EQ(wizard->selected()->id, QStringLiteral("python-cli"));
    // Loading asks the runtime for the catalogue exactly once.
    EXPECT_EQ(runtime.calls(QStringLiteral("project_templates"), QStringLiteral("catalog")).size(), 1);
}

TEST_F(NewProjectWizardModelTest, an_unknown_preselection_selects_nothing_and_a_choice_made_earlier_stays)
{
    auto unknown = loadedWizard(QStringLiteral("nope"));
    EXPECT_FALSE(unknown->selected());

    // This wizard never starts loading. Handing it the catalogue directly fixes the order, choice
    // first and catalogue second, without depending on timing. Its preselection does exist in the
    // catalogue, so it would replace the early choice if that were not respected.
    auto wizard = makeWizard(QStringLiteral("python-cli"));
    const ProjectTemplate early{QStringLiteral("early"), {}, {}, {}, {}, {}};
    wizard->select(early);
    wizard->applyCatalog(TemplateGroup::parseCatalog(catalogLine()));
    EXPECT_EQ(wizard->selected(), early);
}

TEST_F(NewProjectWizardModelTest, a_catalogue_that_cannot_be_read_fails_the_load)
{
    // The text has no line that starts with a bracket, so parsing gives no catalogue and the load
    // counts as failed.
    runtime.setAnswer(QStringLiteral("project_templates.catalog"), QStringLiteral("no catalogue here"));
    auto wizard = makeWizard();
    wizard->startLoading();
    ASSERT_TRUE(waitUntil([&] { return wizard->loadFailed(); }, 20000));
    EXPECT_TRUE(wizard->groups().isEmpty());
}

TEST_F(NewProjectWizardModelTest, create_needs_a_name_a_template_and_a_folder_the_user_chose)
{
    auto wizard = loadedWizard();
    EXPECT_FALSE(wizard->canCreate());
    // Spaces and tabs alone count as no name, so the chosen template is not enough.
    wizard->setName(QStringLiteral("  \t"));
    wizard->select(entry(wizard, QStringLiteral("python-cli")));
    EXPECT_FALSE(wizard->canCreate()) << "blank name";
    wizard->setName(QStringLiteral("Demo"));
    EXPECT_TRUE(wizard->canCreate());

    // Name and template stay set from here on and no wizard method changes them, so the answer has
    // to follow the folder held by the store.
    projectStore.closeProject(); // the internal folder
    EXPECT_FALSE(wizard->canCreate());
    TempProject chosen;
    projectStore.openFolder(QUrl::fromLocalFile(chosen.path()));
    EXPECT_TRUE(wizard->canCreate());
}

TEST_F(NewProjectWizardModelTest, sends_the_creation_arguments_of_an_apple_template)
{
    auto wizard = loadedWizard();
    wizard->select(entry(wizard, QStringLiteral("swiftui-ios")));
    // The outer spaces in these texts are there to show that each is trimmed before it is sent.
    wizard->setName(QStringLiteral("  My App! "));
    wizard->setSummary(QStringLiteral(" notes app "));
    wizard->setOrganizationID(QStringLiteral(" org.acme "));
    wizard->setApplePlatform(QStringLiteral("macOS"));
    wizard->setMinimumDeployment(QStringLiteral("17.0"));
    wizard->setIncludeTests(false);
    ASSERT_TRUE(createAndAwait(*wizard));

    const QList<QJsonObject> tools = runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.__init__"));
    ASSERT_EQ(tools.size(), 1);
    // The tools object is built once, with the open project's path as its only positional
    // argument.
    EXPECT_EQ(tools.first().value(QStringLiteral("args")).toArray(), QJsonArray{project.path()});
    const QList<QJsonObject> calls = runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.new_project"));
    ASSERT_EQ(calls.size(), 1);
    // The name travels trimmed but otherwise as typed; the slug "my-app" appears only in the
    // bundle identifier, after "org.acme" and a dot.
    EXPECT_EQ(calls.first().value(QStringLiteral("args")).toArray(),
              (QJsonArray{QStringLiteral("swiftui-ios"), QStringLiteral("My App!")}));
    const QJsonObject kwargs = calls.first().value(QStringLiteral("kwargs")).toObject();
    EXPECT_EQ(kwargs.value(QStringLiteral("bundle_id")).toString(), QStringLiteral("org.acme.my-app"));
    EXPECT_EQ(kwargs.value(QStringLiteral("summary")).toString(), QStringLiteral("notes app"));
    // The test never sets interface and language, so these two are the wizard's own values. The
    // unticked tests option is sent as false and not left out.
    EXPECT_EQ(kwargs.value(QStringLiteral("options")).toObject(),
              (QJsonObject{{QStringLiteral("platform"), QStringLiteral("macOS")},
                           {QStringLiteral("organization_id"), QStringLiteral("org.acme")},
                           {QStringLiteral("minimum_deployment"), QStringLiteral("17.0")},
                           {QStringLiteral("interface"), QStringLiteral("SwiftUI")},
                           {QStringLiteral("language"), QStringLiteral("Swift")},
                           {QStringLiteral("include_tests"), false}}));
    // The folder is asked for with the same trimmed name that was given to the creation.
    EXPECT_EQ(runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.project_path")).first().value(
                  QStringLiteral("args")),
              QJsonArray{QStringLiteral("My App!")});
}

TEST_F(NewProjectWizardModelTest, other_templates_send_no_options_and_empty_texts_as_none)
{
    auto wizard = loadedWizard();
    wizard->select(entry(wizard, QStringLiteral("android-app")));
    // Typed while another template is selected. The following select() must not replace it with a
    // derived identifier.
    wizard->setBundleID(QStringLiteral(" com.acme.droid "));
    wizard->select(entry(wizard, QStringLiteral("python-cli"))); // typed id kept
    wizard->setName(QStringLiteral("Tool"));
    ASSERT_TRUE(createAndAwait(*wizard));
    const QJsonObject kwargs = runtime.calls(QStringLiteral("agent"), QStringLiteral("Tools.new_project"))
                                   .first()
                                   .value(QStringLiteral("kwargs"))
                                   .toObject();
    EXPECT_EQ(kwargs.value(QStringLiteral("bundle_id")).toString(), QStringLiteral("com.acme.droid"));
    // A missing key would read as undefined, for which isNull() is false. These two checks
    // therefore also prove that the keys are present and carry a JSON null.
    EXPECT_TRUE(kwargs.value(QStringLiteral("summary")).isNull());
    EXPECT_TRUE(kwargs.value(QStringLiteral("options")).isNull());
}

TEST_F(NewProjectWizardModelTest, success_hands_over_the_reported_folder)
{
    auto wizard = loadedWizard();
    // The spy is attached before create(), so the signal cannot be missed.
    QSignalSpy finished(wizard.get(), &NewProjectWizardModel::finished);
    wizard->select(entry(wizard, QStringLiteral("python-cli")));
    wizard->setName(QStringLiteral("Demo"));
    ASSERT_TRUE(createAndAwait(*wizard));
    EXPECT_EQ(created, QStringList{project.filePath(QStringLiteral("Demo"))});
    // No answer was set for the creation here, so the folder on disk comes from the fake's own
    // handling of the call.
    EXPECT_TRUE(QDir(project.filePath(QStringLiteral("Demo"))).exists());
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(wizard->failure());
}

TEST_F(NewProjectWizardModelTest, a_creation_that_ends_after_the_wizard_went_still_hands_over_the_folder)
{
    // The 300 ms pause keeps the creation running while the wizard is destroyed below.
    runtime.setAnswer(QStringLiteral("agent.Tools.new_project"),
                      QJsonObject{{QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("sleep_ms"), 300}}}},
                                  {QStringLiteral("return"), QStringLiteral("made it")}});
    runtime.setAnswer(QStringLiteral("agent.Tools.project_path"),
                      QJsonObject{{QStringLiteral("return"), QStringLiteral("/made/here")}});
    auto wizard = loadedWizard();
    wizard->select(entry(wizard, QStringLiteral("python-cli")));
    wizard->setName(QStringLiteral("Demo"));
    wizard->create();
    // From here there is no wizard to ask, so the wait watches the fixture's list instead of
    // creating().
    wizard.reset();
    ASSERT_TRUE(waitUntil([&] { return !created.isEmpty(); }, 20000));
    // The path is the one the runtime reported; building it from the name "Demo" would give
    // another.
    EXPECT_EQ(created, QStringList{QStringLiteral("/made/here")});
}

TEST_F(NewProjectWizardModelTest, failures_show_the_runtime_message_or_its_output)
{
    struct Case
    {
        const char *name;
        QJsonValue answer; // of Tools.new_project
        QString failure;
    };
    // A returned text that starts with ERROR is a failure and is shown with that word, even when
    // nothing follows it. A raised exception is shown with its Python type in front: "disk full"
    // becomes "RuntimeError: disk full".
    const QList<Case> cases{
        {"the runtime says ERROR", QJsonObject{{QStringLiteral("return"), QStringLiteral("ERROR: name taken")}},
         QStringLiteral("ERROR: name taken")},
        {"an exception",
         QJsonObject{{QStringLiteral("steps"), QJsonArray{QJsonObject{{QStringLiteral("raise"), QStringLiteral("disk full")}}}}},
         QStringLiteral("RuntimeError: disk full")},
        {"an empty message", QJsonObject{{QStringLiteral("return"), QStringLiteral("ERROR")}}, QStringLiteral("ERROR")},
    };
    for (const Case &c : cases) {
        // Replaces the answer of the previous round; loading the wizard sets only the catalogue's
        // answer and leaves this one alone.
        runtime.setAnswer(QStringLiteral("agent.Tools.new_project"), c.answer);
        auto wizard = loadedWizard();
        wizard->select(entry(wizard, QStringLiteral("python-cli")));
        wizard->setName(QStringLiteral("Demo"));
        ASSERT_TRUE(createAndAwait(*wizard)) << c.name;
        EXPECT_EQ(wizard->failure(), c.failure) << c.name;
        // The list is shared by the rounds, so a folder handed over in one of them would show up
        // in the later ones too.
        EXPECT_TRUE(created.isEmpty()) << c.name;
    }

    // Without the marker line: the printed text, or the fixed sentence.
    auto wizard = makeWizard();
    // Called directly, so no process runs. Without an outcome the printed text is shown, trimmed
    // at both ends.
    wizard->applyOutcome(std::nullopt, QStringLiteral("  python3: interpreter unavailable\n"));
    EXPECT_EQ(wizard->failure(), QStringLiteral("python3: interpreter unavailable"));
    wizard->applyOutcome(std::nullopt, QStringLiteral(" \n"));
    EXPECT_EQ(wizard->failure(), QStringLiteral("The project could not be created."));
    // An outcome takes precedence over the printed text even when its message is empty. The
    // failure is then set to an empty string, which is not the same as no failure.
    wizard->applyOutcome(ProjectCreationOutcome{false, QString(), QString()}, QStringLiteral("ignored"));
    EXPECT_EQ(wizard->failure(), QString());
}

TEST(ProjectCreationOutcome, reads_the_last_marker_line)
{
    // The script may print log lines between markers; the earlier failure is dropped in favour of
    // the later success.
    EXPECT_EQ(ProjectCreationOutcome::parse(QStringLiteral(
                  "@@NEWPROJECT@@ {\"ok\": false, \"message\": \"a\", \"dir\": \"\"}\nlog\n"
                  "@@NEWPROJECT@@ {\"ok\": true, \"message\": \"b\", \"dir\": \"/x\"}\n")),
              (ProjectCreationOutcome{true, QStringLiteral("b"), QStringLiteral("/x")}));
    // The space after the marker is part of it, so a line without that space is not recognised.
    EXPECT_EQ(ProjectCreationOutcome::parse(QStringLiteral("@@NEWPROJECT@@{\"ok\": true, \"message\": \"\", \"dir\": \"\"}")),
              std::nullopt);
    // All the keys are required: without "dir" there is no outcome, even though "ok" is true.
    EXPECT_EQ(ProjectCreationOutcome::parse(QStringLiteral("@@NEWPROJECT@@ {\"ok\": true, \"message\": \"\"}")),
              std::nullopt);
}

TEST(ProjectCreationScript, carries_every_value_as_base64)
{
    // The name holds an escaped quote, a bracket and a line break followed by a statement, which
    // would end a Python string if it were pasted in as it stands.
    const QByteArray json = QByteArrayLiteral("{\"name\":\"x\\\")\\nimport os\"}");
    const QString script = NewProjectWizardModel::creationScript(json);
    // Base64 uses no quotes, backslashes or spaces, so the name's text cannot appear in the script
    // in readable form, while the encoded JSON must appear whole.
    EXPECT_FALSE(script.contains(QStringLiteral("import os")));
    EXPECT_TRUE(script.contains(QString::fromLatin1(json.toBase64())));
}

} // namespace
