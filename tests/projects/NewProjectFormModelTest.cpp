/*
 * Checks the rules behind the new project form without a window: how the bundle identifier is
 * derived, when creating is allowed, and what is written to the answer file. makeForm() wires the
 * model to the fixture, which counts closings and collects error texts, while answer() reads the
 * file back from the temporary project. The team comes from what was typed, from the user defaults
 * or from a lookup the test supplies, and the tests settle which of them wins. The last part
 * covers symbolic links in the way of the answer file.
 */
#include "projects/NewProjectFormModel.h"

#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "runtime/SideChannel.h"
#include "support/QtPrinters.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/Wait.h"

#include <QFile>
#include <QSemaphore>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <atomic>

using namespace vantle::test;

namespace {

class NewProjectFormModelTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // The saved team outlasts a test, and a leftover would be used before the lookup is even
        // asked.
        UserDefaults::standard().remove(QLatin1String(NewProjectFormModel::SavedTeamKey));
    }
    void TearDown() override { resetProjectRootForTesting(); }

    // The callbacks write to the fixture, so the form must not outlive it. Without an argument the
    // lookup is an empty function, which is why the tests that call prefillTeam() pass one.
    std::unique_ptr<NewProjectFormModel> makeForm(std::function<std::optional<QString>()> detect = {})
    {
        NewProjectFormModel::Links links;
        links.close = [this] { ++closed; };
        links.reportError = [this](const QString &text) { errors << text; };
        links.detectTeam = std::move(detect);
        return std::make_unique<NewProjectFormModel>(ProjectFormRequest{QStringLiteral("req-1"), QStringLiteral("ios")},
                                                     std::move(links));
    }

    QJsonObject answer() const
    {
        return QJsonDocument::fromJson(project.read(QString::fromLatin1(SideChannel::ProjectFormResponse))).object();
    }

    TempProject project;
    int closed = 0;
    QStringList errors;
};

TEST(AlphanumericOnly, keeps_letters_marks_and_digits_of_any_script)
{
    // The underscore goes together with spaces, punctuation and emoji. The two spellings of Café,
    // one letter or letter plus mark, each come out as they went in, so the text is not
    // normalised.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("My App"), QStringLiteral("MyApp")},
        {QStringLiteral("hello-world_2"), QStringLiteral("helloworld2")},
        {QStringLiteral("Café"), QStringLiteral("Café")},
        {QStringLiteral("Cafe\u0301"), QStringLiteral("Cafe\u0301")}, // a combining mark stays
        {QStringLiteral("日本 app"), QStringLiteral("日本app")},
        {QStringLiteral("Rocket 🚀!"), QStringLiteral("Rocket")},
        {QStringLiteral("!!! ..."), QString()},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(NewProjectFormModel::alphanumericOnly(text), expected) << text.toStdString();
}

TEST_F(NewProjectFormModelTest, derives_the_bundle_identifier)
{
    struct Case
    {
        const char *name;
        QString productName;
        std::optional<QString> org; // untouched when none
        bool edit;
        QString manual;
        QString expected;
    };
    // The identifier is the organisation, a dot and the cleaned name. An untouched organisation is
    // com.yourname, one set to empty gives com.example, and spaces are taken as they are. A name
    // with nothing left gives App. With the edit on, the typed text is used even when it is empty.
    const QList<Case> cases{
        {"My App!", QStringLiteral("My App!"), std::nullopt, false, {}, QStringLiteral("com.yourname.MyApp")},
        {"Café 2", QStringLiteral("Café 2"), std::nullopt, false, {}, QStringLiteral("com.yourname.Café2")},
        {"empty organisation", QStringLiteral("Notes"), QString(), false, {}, QStringLiteral("com.example.Notes")},
        {"spaces are an organisation", QStringLiteral("Notes"), QStringLiteral("  "), false, {},
         QStringLiteral("  .Notes")},
        {"punctuation only", QStringLiteral("?!"), std::nullopt, false, {}, QStringLiteral("com.yourname.App")},
        {"Edit on, empty", QStringLiteral("Notes"), std::nullopt, true, QString(), QString()},
        {"Edit on, typed", QStringLiteral("Notes"), std::nullopt, true, QStringLiteral("org.acme.tool"),
         QStringLiteral("org.acme.tool")},
        {"Edit off again", QStringLiteral("Notes"), std::nullopt, false, QStringLiteral("org.acme.tool"),
         QStringLiteral("com.yourname.Notes")},
    };
    for (const Case &c : cases) {
        auto form = makeForm();
        form->setName(c.productName);
        // Not calling setOrgId() differs from calling it with an empty text: the first gives
        // com.yourname, the second com.example.
        if (c.org)
            form->setOrgId(*c.org);
        // The typed identifier is set in every case, so the case with the edit off shows that it
        // is ignored, not merely absent.
        form->setManualBundle(c.manual);
        form->setOverrideBundle(c.edit);
        EXPECT_EQ(form->bundleID(), c.expected) << c.name;
    }
}

TEST_F(NewProjectFormModelTest, create_is_possible_only_with_a_letter_or_digit_in_the_name)
{
    auto form = makeForm();
    for (const QString &name : {QString(), QStringLiteral("   "), QStringLiteral("!!!"), QStringLiteral("-_.")}) {
        form->setName(name);
        EXPECT_FALSE(form->canCreate()) << name.toStdString();
    }
    form->setName(QStringLiteral("!!!"));
    // create() applies the rule itself and does not rely on a disabled button: no file is written
    // and the form stays open.
    form->create();
    EXPECT_FALSE(project.exists(QString::fromLatin1(SideChannel::ProjectFormResponse)));
    EXPECT_EQ(closed, 0);
    form->setName(QStringLiteral("a"));
    EXPECT_TRUE(form->canCreate());
}

TEST_F(NewProjectFormModelTest, create_writes_the_answer_stores_the_team_and_closes)
{
    auto form = makeForm();
    form->setName(QStringLiteral("My App!"));
    form->setTeam(QStringLiteral("ABCDE12345"));
    form->setPlatform(QStringLiteral("multiplatform"));
    form->create();

    const QJsonObject written = answer();
    EXPECT_EQ(written.value(QStringLiteral("id")).toString(), QStringLiteral("req-1"));
    // The name is sent as typed, with its space and exclamation mark; only the identifier uses the
    // cleaned form.
    EXPECT_EQ(written.value(QStringLiteral("name")).toString(), QStringLiteral("My App!"));
    EXPECT_EQ(written.value(QStringLiteral("bundle_id")).toString(), QStringLiteral("com.yourname.MyApp"));
    EXPECT_EQ(written.value(QStringLiteral("team")).toString(), QStringLiteral("ABCDE12345"));
    EXPECT_EQ(written.value(QStringLiteral("platform")).toString(), QStringLiteral("multiplatform"));
    // Together with the five values above, this rules out any further key.
    EXPECT_EQ(written.size(), 5);
    const QByteArray bytes = project.read(QString::fromLatin1(SideChannel::ProjectFormResponse));
    // The search for these separators works because none of the values sent contains a line break
    // or a comma followed by a space.
    EXPECT_FALSE(bytes.contains('\n') || bytes.contains("\": ") || bytes.contains(", ")) << "compact";
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(NewProjectFormModel::savedTeam(), QStringLiteral("ABCDE12345"));

    // The next form starts with the stored team.
    auto next = makeForm([] { return std::optional<QString>(QStringLiteral("OTHER67890")); });
    // The stored team is there as soon as the call returns, without a wait, and the other team
    // offered by the lookup is not used.
    next->prefillTeam();
    EXPECT_EQ(next->team(), QStringLiteral("ABCDE12345"));
}

TEST_F(NewProjectFormModelTest, cancel_answers_cancelled_and_stores_nothing)
{
    auto form = makeForm();
    form->setName(QStringLiteral("Notes"));
    form->setTeam(QStringLiteral("ABCDE12345"));
    form->cancel();
    // The answer from cancel() must survive this call: the file still says cancelled, the form
    // closed once and the team was not saved.
    form->create(); // one answer per presentation

    const QJsonObject written = answer();
    // Comparing the whole object shows that the name and team already entered do not go out with a
    // cancelled form.
    EXPECT_EQ(written, (QJsonObject{{QStringLiteral("id"), QStringLiteral("req-1")},
                                    {QStringLiteral("cancelled"), true}}));
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(NewProjectFormModel::savedTeam().isEmpty());
}

TEST_F(NewProjectFormModelTest, an_empty_team_sends_empty_and_keeps_the_stored_one)
{
    // prefillTeam() is not called, so the form's team stays empty although one is stored. Creating
    // with an empty team must not erase the stored one.
    UserDefaults::standard().setValue(QLatin1String(NewProjectFormModel::SavedTeamKey), QStringLiteral("KEEP123456"));
    auto form = makeForm();
    form->setName(QStringLiteral("Notes"));
    form->create();
    EXPECT_EQ(answer().value(QStringLiteral("team")).toString(), QString());
    EXPECT_EQ(NewProjectFormModel::savedTeam(), QStringLiteral("KEEP123456"));
}

TEST_F(NewProjectFormModelTest, an_empty_team_is_filled_from_the_signing_identity_off_the_window_thread)
{
    auto form = makeForm([] { return std::optional<QString>(QStringLiteral("ZYXWV98765")); });
    // SetUp() removed the stored team, so the lookup is really used. Its result comes later, hence
    // the wait before reading the team.
    form->prefillTeam();
    ASSERT_TRUE(waitUntil([&] { return !form->detectingTeam(); }));
    EXPECT_EQ(form->team(), QStringLiteral("ZYXWV98765"));

    // A lookup that finds nothing ends normally and leaves the team empty.
    auto none = makeForm([] { return std::optional<QString>(); });
    none->prefillTeam();
    ASSERT_TRUE(waitUntil([&] { return !none->detectingTeam(); }));
    EXPECT_EQ(none->team(), QString());
}

TEST_F(NewProjectFormModelTest, a_team_typed_during_the_lookup_stays)
{
    // The lookup answers only once the team has been typed.
    auto typed = std::make_shared<QSemaphore>();
    auto looked = std::make_shared<std::atomic<bool>>(false);
    auto form = makeForm([typed, looked] {
        // The wait ends after 30 seconds at the latest, so a failing test cannot block the thread
        // for ever. The stored result tells whether the typing really came first.
        looked->store(typed->tryAcquire(1, 30000));
        return std::optional<QString>(QStringLiteral("ZYXWV98765"));
    });
    form->prefillTeam();
    // The lookup is still held by the semaphore here, so the team below is set while it runs.
    ASSERT_TRUE(form->detectingTeam());
    form->setTeam(QStringLiteral("TYPED00000"));
    typed->release();
    ASSERT_TRUE(waitUntil([&] { return !form->detectingTeam(); }, 30000));
    EXPECT_TRUE(looked->load()) << "the lookup answered after the typing";
    // When the lookup ends, it finds a team already entered and its own result is dropped.
    EXPECT_EQ(form->team(), QStringLiteral("TYPED00000"));
}

TEST_F(NewProjectFormModelTest, the_answer_is_never_written_through_a_link_in_the_side_channel_folder)
{
    TempProject elsewhere;
    // The whole folder is a link to a place outside the project. A plain write to the answer path
    // would follow it and create the file there.
    ASSERT_TRUE(QFile::link(elsewhere.path(), project.filePath(QStringLiteral(".vantle"))));
    auto form = makeForm();
    form->setName(QStringLiteral("Notes"));
    form->create();

    EXPECT_FALSE(elsewhere.exists(QStringLiteral("project_form_response.json")));
    EXPECT_EQ(closed, 1) << "the sheet still closes";
    // Exactly one message is expected. The form closes as usual, so this text is the only sign
    // that the answer was not delivered.
    ASSERT_EQ(errors.size(), 1) << "the conversation says the answer was not sent";
    EXPECT_EQ(errors.first(), QString::fromUtf8(NewProjectFormModel::NotDelivered));
}

TEST_F(NewProjectFormModelTest, a_link_at_the_answer_file_is_replaced_not_written_through)
{
    TempProject elsewhere;
    elsewhere.write(QStringLiteral("target.json"), "keep");
    // This time the folder is real and only the answer file itself is a link, so the writing goes
    // ahead.
    project.mkdir(QStringLiteral(".vantle"));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("target.json")),
                            project.filePath(QString::fromLatin1(SideChannel::ProjectFormResponse))));
    auto form = makeForm();
    form->cancel();
    // The old target keeps its content and the answer can be read at its own path, so the link
    // gave way to a new file.
    EXPECT_EQ(elsewhere.read(QStringLiteral("target.json")), QByteArray("keep"));
    EXPECT_TRUE(answer().value(QStringLiteral("cancelled")).toBool());
}

TEST_F(NewProjectFormModelTest, the_platform_starts_from_the_request)
{
    EXPECT_EQ(makeForm()->platform(), QStringLiteral("ios"));
    // Empty links are enough, because reading the platform calls none of them.
    NewProjectFormModel multi(ProjectFormRequest{QStringLiteral("r"), QStringLiteral("multiplatform")}, {});
    EXPECT_EQ(multi.platform(), QStringLiteral("multiplatform"));
}

} // namespace
