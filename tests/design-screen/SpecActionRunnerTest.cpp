/*
 * Runs JSON actions through SpecActionRunner::run and looks at what they leave behind. Alerts and
 * set values end up in the SpecState, navigation changes the screen open in the UISpecStore, and
 * opened links are recorded by a UrlCatcher for their scheme. The fixture sets the project root
 * and opens the home screen before each test, so a refused navigation can be told by Home still
 * being open.
 */
#include "design-screen/SpecActionRunner.h"
#include "design/ScreenTemplate.h"
#include "design/SpecNode.h"
#include "design/SpecState.h"
#include "design/UISpecStore.h"
#include "project/ProjectStore.h"
#include "support/TempProject.h"
#include "support/TestProjectStore.h"
#include "support/UrlCatcher.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using vantle::test::TempProject;
using vantle::test::UrlCatcher;

// Text that does not parse as a JSON object comes back as a plain string value, the other form an
// action can take.
QJsonValue action(const char *json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() ? QJsonValue(document.object()) : QJsonValue(QString::fromUtf8(json));
}

// A project with one open screen, the preview state and the store the
// actions act on.
class SpecActionRunnerTest : public ::testing::Test
{
protected:
    // The open project, declared before what reads its root.
    vantle::test::TestProjectStore projectStore;

    void SetUp() override
    {
        projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        project.write(u"design/home.json"_qs, R"({"title": "Home", "root": {"type": "text", "text": "home"}})");
        project.write(u"design/cart.json"_qs, R"({"title": "Cart", "root": {"type": "text", "text": "cart"}})");
        ASSERT_TRUE(store.openSpec(u"home"_qs));
    }

    void run(const QJsonValue &value) { SpecActionRunner::run(value, state, store); }
    // The marker keeps a pending alert with empty text, as "alert:" makes, apart from no alert at
    // all.
    QString alert() const { return state.alertMessage().value_or(u"<none>"_qs); }

    TempProject project;
    SpecState state;
    UISpecStore store;
};

TEST_F(SpecActionRunnerTest, alerts_and_values)
{
    struct Row
    {
        QJsonValue action;
        const char *alert;
    };
    // The "alert:" prefix must match in case, while an object's type need not. A missing or
    // non-string type counts as an alert, a non-string message gives way to "text", and "OK"
    // stands in when there is neither. An unknown type does nothing, even with a message.
    const Row rows[] = {
        {QJsonValue(u"alert:Saved!"_qs), "Saved!"},
        {QJsonValue(u"alert:"_qs), ""},
        {QJsonValue(u"Alert:Saved!"_qs), "<none>"},
        {QJsonValue(u"Saved!"_qs), "<none>"},
        {action("{}"), "OK"},
        {action(R"({"message": "Hello"})"), "Hello"},
        {action(R"({"type": "ALERT", "text": "Hi"})"), "Hi"},
        {action(R"({"type": 5, "message": 7, "text": "typeless"})"), "typeless"},
        {action(R"({"type": "dance", "message": "x"})"), "<none>"},
        {QJsonValue(42), "<none>"},
        {QJsonValue(QJsonArray{u"alert:x"_qs}), "<none>"},
        {QJsonValue(), "<none>"},
    };
    for (const Row &row : rows) {
        // A QJsonDocument holds just an array or an object, so the action is wrapped in an array
        // to be printed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{row.action}).toJson(QJsonDocument::Compact).toStdString());
        // Alerts stay pending between runs, so without this a row that expects none would see the
        // one before it.
        state.setAlertMessage(std::nullopt);
        run(row.action);
        EXPECT_EQ(alert(), QString::fromUtf8(row.alert));
    }
    // A later alert replaces one still pending.
    run(QJsonValue(u"alert:first"_qs));
    run(QJsonValue(u"alert:second"_qs));
    EXPECT_EQ(alert(), u"second"_qs);

    run(action(R"({"type": "set", "key": "dark", "value": true})"));
    EXPECT_TRUE(state.boolValue(u"dark"_qs));
    run(action(R"({"type": "set", "key": "name", "value": "Ada"})"));
    EXPECT_EQ(state.string(u"name"_qs), u"Ada"_qs);
    // A value that is neither text nor a boolean still replaces "Ada": the key stays and reads as
    // empty text.
    run(action(R"({"type": "set", "key": "name", "value": 5})"));
    EXPECT_TRUE(state.strings().contains(u"name"_qs));
    EXPECT_EQ(state.string(u"name"_qs), QString());
    run(action(R"({"type": "set", "value": "lost"})"));
    EXPECT_FALSE(state.strings().values().contains(u"lost"_qs));
}

TEST_F(SpecActionRunnerTest, links_open_only_web_and_mail_addresses)
{
    // The ftp and file catchers are here to stay empty, which shows that those links were dropped
    // and not merely failed to open.
    UrlCatcher mail(u"mailto"_qs);
    UrlCatcher ftp(u"ftp"_qs);
    UrlCatcher file(u"file"_qs);
    run(action(R"({"type": "link", "url": "mailto:team@example.com"})"));
    run(action(R"({"type": "open", "url": "ftp://example.com/a"})"));
    run(action(R"({"type": "open", "url": "file:///etc/passwd"})"));
    run(action(R"({"type": "link", "url": "http://exa mple.com/%zz"})"));
    run(action(R"({"type": "link", "url": 7})"));
    EXPECT_EQ(mail.urls, (QList<QUrl>{QUrl(u"mailto:team@example.com"_qs)}));
    EXPECT_TRUE(ftp.urls.isEmpty());
    EXPECT_TRUE(file.urls.isEmpty());
    // A refused link is silent: it raises no alert either.
    EXPECT_EQ(state.alertMessage(), std::nullopt);
}

TEST_F(SpecActionRunnerTest, navigation_opens_a_screen_a_template_or_says_how_to_make_one)
{
    run(action(R"({"type": "navigate", "screen": "cart"})"));
    EXPECT_EQ(store.currentFile(), u"design/cart.json"_qs);
    EXPECT_EQ(store.title(), u"Cart"_qs);
    EXPECT_EQ(state.alertMessage(), std::nullopt);

    // The version is kept to show that a failed navigation leaves the store untouched, not just on
    // the same file.
    const int version = store.version();
    run(action(R"({"type": "goto", "to": "Checkout.json"})"));
    EXPECT_EQ(alert(), u"Screen \u201CCheckout.json\u201D doesn't exist yet. Create it from the screen menu \u2192 New screen."_qs);
    EXPECT_EQ(store.version(), version);
    EXPECT_EQ(store.currentFile(), u"design/cart.json"_qs);

    struct Row
    {
        const char *action;
        const char *base;
        const char *templateID;
    };
    // In the second row the screen is a number, so "to" is used instead. The .json ending is
    // dropped for the title, and the template is found although its id is in lower case.
    const Row rows[] = {
        {R"({"type": "navigate", "screen": "Login"})", "Login", "login"},
        {R"({"type": "screen", "screen": 3, "to": "SignUp.json"})", "SignUp", "signup"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.action);
        state.setAlertMessage(std::nullopt);
        run(action(row.action));
        const ScreenTemplate *made = ScreenTemplate::forTarget(QString::fromUtf8(row.templateID));
        ASSERT_TRUE(made);
        const QString base = QString::fromUtf8(row.base);
        EXPECT_EQ(alert(), base + u".json didn't exist, so it was created from the "_qs + made->name
                               + u" template. Tap Save to keep it."_qs);
        // The template's root takes the same trip through SpecNode, so anything that reading and
        // writing changes is changed on both sides.
        EXPECT_EQ(store.root()->toJSON(), SpecNode::fromJSON(made->root)->toJSON());
        EXPECT_EQ(store.title(), base);
        EXPECT_EQ(store.currentFile(), u"design/"_qs + base + u".json"_qs);
        EXPECT_TRUE(store.dirty());
        // The new screen lives in the store alone until it is saved, which is why it is dirty and
        // has no file yet.
        EXPECT_FALSE(project.exists(u"design/"_qs + base + u".json"_qs));
    }
}

TEST_F(SpecActionRunnerTest, navigation_never_opens_a_file_outside_the_project)
{
    TempProject outside;
    outside.write(u"secret.json"_qs, R"({"title": "Outside", "root": {"type": "text"}})");
    const QString relative = QDir(project.path()).relativeFilePath(outside.filePath(u"secret.json"_qs));
    // If the path did not climb out of the project, the loop below would prove nothing.
    ASSERT_TRUE(relative.startsWith(u"../"_qs));
    // The file exists and is a valid screen, so nothing but its place can keep it closed, whether
    // it is named by a climbing path or an absolute one.
    for (const QString &name : {relative, outside.filePath(u"secret.json"_qs)}) {
        SCOPED_TRACE(name.toStdString());
        run(QJsonValue(QJsonObject{{u"type"_qs, u"navigate"_qs}, {u"screen"_qs, name}}));
        EXPECT_EQ(store.title(), u"Home"_qs);
        EXPECT_EQ(alert(), u"Screen \u201C"_qs + name + u"\u201D doesn't exist yet. Create it from the screen menu \u2192 New screen."_qs);
    }
}

} // namespace
