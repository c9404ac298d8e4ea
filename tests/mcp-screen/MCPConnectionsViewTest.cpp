/*
 * Drives the list of configured servers and its editor by mouse and keyboard, then compares the
 * rows with the store and the secret store. The editor works on its own copy until Save; the row's
 * switch and both ways to delete change the store directly. The rows follow the store through the
 * event loop, so the tests wait and fetch them again after a change. Tokens are kept apart from
 * the configuration, under a key made from the server's id.
 */
#include "chrome/SecretField.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "config/AccountScope.h"
#include "mcp-screen/MCPConnectionsView.h"
#include "mcp-screen/MCPServerEditor.h"
#include "mcp-screen/MCPServerRow.h"
#include "mcp/MCPServerEditorModel.h"
#include "mcp/MCPStore.h"
#include "secrets/SecretStore.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::waitUntil;

namespace {

// Opens one view on a real store and theme for each test. The view is declared last because it
// uses the store and theme above it, and members are destroyed in reverse order.
class MCPConnectionsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<MCPConnectionsView>(store, theme);
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(700, 600);
        view->show();
    }
    void TearDown() override
    {
        // The view goes first, so that it does not rebuild its rows while the store is being
        // emptied.
        view.reset();
        while (!store.servers().isEmpty())
            store.remove(store.servers().first().id);
    }

    // Returns the editor the click opened, or null if none came up. It belongs to the view, so the
    // pointer is of no use once the editor has closed.
    MCPServerEditor *openAdd()
    {
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        return view->editor();
    }
    static QLineEdit *edit(MCPServerEditor *editor, const char *name)
    {
        return editor->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    static QPushButton *button(MCPServerEditor *editor, const char *name)
    {
        return editor->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    // Replaces the text by key presses, as a user would. QLineEdit::setText() would not emit
    // textEdited, and without the selection and Backspace the new text would be added to the old.
    static void type(MCPServerEditor *editor, const char *name, const QString &text)
    {
        QLineEdit *field = edit(editor, name);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // QComboBox emits activated only when a user chooses an entry, not for setCurrentIndex(), so
    // the signal is sent by hand. Index 0 is http and index 1 is stdio.
    static void chooseTransport(MCPServerEditor *editor, int index)
    {
        auto *picker = editor->findChild<QComboBox *>(QStringLiteral("transportPicker"));
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }
    static QString titleOf(MCPServerEditor *editor) { return editor->model().title(); }

    AccountScope accountScope;
    MCPStore store{accountScope};
    ThemeStore theme{accountScope};
    std::unique_ptr<MCPConnectionsView> view;
};

TEST_F(MCPConnectionsViewTest, adds_toggles_edits_keeping_the_token_and_deletes_a_remote_server)
{
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_TRUE(view->browseButton()->isVisible());
    MCPServerEditor *editor = openAdd();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->size(), QSize(560, 600));
    EXPECT_EQ(titleOf(editor), QStringLiteral("Add Server"));
    // Save needs an alias and a target: it is still off after the alias alone and comes on with
    // the address.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    type(editor, "aliasField", QStringLiteral(" github "));
    // The title repeats the alias as typed, spaces included; they are trimmed only on saving, as
    // the stored "github" below shows.
    EXPECT_EQ(titleOf(editor), QStringLiteral(" github "));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    type(editor, "urlField", QStringLiteral("https://gh.example/mcp"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    auto *token = editor->findChild<SecretField *>(QStringLiteral("tokenField"));
    EXPECT_EQ(token->lineEdit()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(token->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(editor->model().showToken());
    EXPECT_EQ(token->lineEdit()->echoMode(), QLineEdit::Normal);
    QTest::keyClicks(token->lineEdit(), QStringLiteral("tok-42"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));

    ASSERT_EQ(store.servers().size(), 1);
    // A copy, because the store's entry is changed and deleted later while its id is still needed
    // to look up the token.
    const MCPServerConfig saved = store.servers().at(0);
    EXPECT_EQ(saved.alias, QStringLiteral("github"));
    EXPECT_TRUE(saved.hasToken);
    // The configuration only notes that there is a token; the token itself lies in the secret
    // store.
    EXPECT_EQ(readSecret(MCPStore::tokenKey(saved.id)), std::optional(QStringLiteral("tok-42")));
    ASSERT_EQ(view->rows().size(), 1);
    MCPServerRow *row = view->rows().at(0);
    EXPECT_EQ(row->badgeText(), QStringLiteral("http"));
    EXPECT_EQ(row->targetText(), QStringLiteral("https://gh.example/mcp"));
    EXPECT_TRUE(row->showsKeyMark());
    EXPECT_FALSE(view->emptyLabel()->isVisible());

    // The switch saves at once and opens nothing.
    const QString signature = store.configSignature();
    QTest::mouseClick(row->enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(store.servers().at(0).enabled);
    // With its only server switched off the store has nothing to hand to the agent, and it says so
    // with no value instead of an empty list.
    EXPECT_FALSE(store.agentServersJSON().has_value());
    EXPECT_EQ(view->editor(), nullptr);
    // The row is fetched again, because a change in the store may have replaced the row widgets
    // and left the old pointer dangling.
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 1; }));
    QTest::mouseClick(view->rows().at(0)->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(store.servers().at(0).enabled);
    EXPECT_EQ(store.configSignature(), signature);

    // Editing with the token field blank keeps the token.
    QTest::mouseClick(view->rows().at(0), Qt::LeftButton);
    editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(edit(editor, "aliasField")->text(), QStringLiteral("github"));
    EXPECT_EQ(token = editor->findChild<SecretField *>(QStringLiteral("tokenField")), token);
    // The field stays empty although a token is stored, so a blank field on Save has to mean
    // "keep" and not "remove".
    EXPECT_EQ(editor->findChild<SecretField *>(QStringLiteral("tokenField"))->lineEdit()->text(), QString());
    type(editor, "aliasField", QStringLiteral("gh"));
    QTest::mouseClick(button(editor, "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    EXPECT_EQ(store.servers().at(0).alias, QStringLiteral("gh"));
    EXPECT_TRUE(store.servers().at(0).hasToken);
    // The token outlives the new alias because its key is made from the id.
    EXPECT_EQ(readSecret(MCPStore::tokenKey(saved.id)), std::optional(QStringLiteral("tok-42")));

    // Delete takes the token with it; a new entry of the same alias starts bare.
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 1; }));
    view->rows().at(0)->setFocus();
    QTest::keyClick(view->rows().at(0), Qt::Key_Delete);
    EXPECT_TRUE(store.servers().isEmpty());
    // The token must go with the entry, or it would stay behind in the secret store with no row to
    // remove it from.
    EXPECT_EQ(readSecret(MCPStore::tokenKey(saved.id)), std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return view->rows().isEmpty() && view->emptyLabel()->isVisible(); }));
}

TEST_F(MCPConnectionsViewTest, rows_show_badge_target_and_key_for_each_kind)
{
    // These entries go straight into the store, which allows combinations the editor's picker does
    // not offer, such as the transport "sse".
    MCPServerConfig bare = MCPServerConfig::newServer();
    bare.alias = QStringLiteral("fs");
    bare.transport = QStringLiteral("stdio");
    bare.command = QStringLiteral("npx");
    MCPServerConfig odd = MCPServerConfig::newServer();
    odd.alias = QStringLiteral("odd");
    odd.transport = QStringLiteral("sse");
    odd.url = QStringLiteral("https://odd.example/sse");
    MCPServerConfig keyed = bare;
    // The copy needs its own id; with the same one upsert() would replace the first entry and
    // leave two rows.
    keyed.id = MCPServerConfig::newId();
    keyed.alias = QStringLiteral("keyed");
    keyed.argsText = QStringLiteral("-y pkg");
    store.upsert(bare, std::nullopt);
    store.upsert(odd, std::nullopt);
    // A token on a stdio server: the key mark depends on the token and not on the transport.
    store.upsert(keyed, QStringLiteral("left-from-remote"));

    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 3; }));
    const QList<MCPServerRow *> rows = view->rows();
    EXPECT_EQ(rows.at(0)->badgeText(), QStringLiteral("stdio"));
    // Command and arguments are joined by a space, so empty arguments leave one at the end.
    EXPECT_EQ(rows.at(0)->targetText(), QStringLiteral("npx "));
    EXPECT_FALSE(rows.at(0)->showsKeyMark());
    // The badge knows two kinds, so the sse entry is shown as http.
    EXPECT_EQ(rows.at(1)->badgeText(), QStringLiteral("http"));
    EXPECT_EQ(rows.at(1)->targetText(), QStringLiteral("https://odd.example/sse"));
    EXPECT_EQ(rows.at(2)->targetText(), QStringLiteral("npx -y pkg"));
    EXPECT_TRUE(rows.at(2)->showsKeyMark());

    // The context menu's Delete removes the row it was opened on.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), rows.at(1)->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(rows.at(1), &menuEvent);
    auto *menu = rows.at(1)->findChild<QMenu *>(QStringLiteral("serverRowMenu"));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction *>(QStringLiteral("deleteServer"))->trigger();
    ASSERT_EQ(store.servers().size(), 2);
    // The middle entry is gone, so the third moves up to index 1.
    EXPECT_EQ(store.servers().at(1).alias, QStringLiteral("keyed"));
}

TEST_F(MCPConnectionsViewTest, switching_transport_keeps_both_sides_and_cancel_stores_nothing)
{
    MCPServerEditor *editor = openAdd();
    ASSERT_NE(editor, nullptr);
    type(editor, "aliasField", QStringLiteral("fs"));
    chooseTransport(editor, 1);
    // isVisibleTo() asks whether the field would show inside the editor, whether or not the editor
    // itself is on screen.
    EXPECT_FALSE(edit(editor, "urlField")->isVisibleTo(editor));
    EXPECT_TRUE(edit(editor, "commandField")->isVisibleTo(editor));
    // Save goes by the chosen transport: the alias is there, but stdio still lacks a command.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    type(editor, "commandField", QStringLiteral("npx"));
    QTest::keyClicks(editor->findChild<QPlainTextEdit *>(QStringLiteral("argsField")), QStringLiteral("-y a"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    chooseTransport(editor, 0);
    // Back on http the filled-in command does not count, and the address is still empty.
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    type(editor, "urlField", QStringLiteral("https://x.example/mcp"));
    QTest::mouseClick(button(editor, "cancelButton"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    EXPECT_TRUE(store.servers().isEmpty());

    // The same steps again, but ending in Save, to see what is stored from both sides.
    editor = openAdd();
    type(editor, "aliasField", QStringLiteral("fs"));
    chooseTransport(editor, 1);
    type(editor, "commandField", QStringLiteral("npx"));
    chooseTransport(editor, 0);
    type(editor, "urlField", QStringLiteral("https://x.example/mcp"));
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    ASSERT_EQ(store.servers().size(), 1);
    EXPECT_EQ(store.servers().at(0).transport, QStringLiteral("http"));
    // The command typed under stdio is kept in the http entry, so switching the transport later
    // does not lose it.
    EXPECT_EQ(store.servers().at(0).command, QStringLiteral("npx"));
}

TEST_F(MCPConnectionsViewTest, a_token_for_plain_http_elsewhere_keeps_save_disabled_with_a_reason)
{
    MCPServerEditor *editor = openAdd();
    ASSERT_NE(editor, nullptr);
    type(editor, "aliasField", QStringLiteral("lan"));
    type(editor, "urlField", QStringLiteral("http://10.0.0.5/mcp"));
    auto *problem = editor->findChild<QLabel *>(QStringLiteral("saveProblem"));
    // Plain http to another machine may be saved as long as no token would travel with it.
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(problem->isVisibleTo(editor));
    QTest::keyClicks(editor->findChild<SecretField *>(QStringLiteral("tokenField"))->lineEdit(),
                     QStringLiteral("secret"));
    EXPECT_FALSE(editor->saveButton()->isEnabled());
    EXPECT_TRUE(problem->isVisibleTo(editor));
    EXPECT_FALSE(problem->text().isEmpty());
    // The reason is a single line.
    EXPECT_FALSE(problem->text().contains(u'\n'));
    // The token is unchanged; the loopback address alone turns Save on again, since the token then
    // stays on this machine.
    type(editor, "urlField", QStringLiteral("http://127.0.0.1:3000/mcp"));
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    EXPECT_FALSE(problem->isVisibleTo(editor));
    editor->reject();
}

} // namespace
