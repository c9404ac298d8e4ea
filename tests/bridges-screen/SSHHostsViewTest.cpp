/*
 * Tests the page that lists SSH hosts together with its editor sheet, from clicks and typed text
 * down to the host store and the stored secrets. Connection tests run against a local password
 * server that counts password attempts, so a test can show that no password is sent before the
 * host key is accepted. The editor's fields and buttons are found by object name. The sheet closes
 * with a delay, so tests wait for the view's editor to become null before they go on.
 */
#include "bridges-screen/SSHHostEditor.h"
#include "bridges-screen/SSHHostRow.h"
#include "bridges-screen/SSHHostsView.h"
#include "bridges/SSHHostEditorModel.h"
#include "bridges/SSHHostStore.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "config/AccountScope.h"
#include "secrets/SecretStore.h"
#include "support/PasswordSshServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::PasswordSshServer;
using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::waitUntil;

namespace {

class SSHHostsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<SSHHostsView>(store, theme);
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(700, 600);
        view->show();
    }
    void TearDown() override
    {
        for (const SSHHostConfig &host : store.hosts())
            store.remove(host);
    }

    // Gives the sheet the view reports right after the click, or null if none opened, which
    // callers assert on.
    SSHHostEditor *openAdd()
    {
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        return view->editor();
    }

    // The name has to match the field's object name, since callers use the result without a null
    // check.
    static QLineEdit *edit(SSHHostEditor *editor, const char *name)
    {
        return editor->findChild<QLineEdit *>(QString::fromLatin1(name));
    }
    static QPushButton *button(SSHHostEditor *editor, const char *name)
    {
        return editor->findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static void type(SSHHostEditor *editor, const char *name, const QString &text)
    {
        QLineEdit *field = edit(editor, name);
        // Typing replaces the selected text. An empty `text` sends no keys and leaves the old
        // content, which is why the port test clears its field with Backspace instead.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Declared first because the store and the theme are built from it. The view comes last, so it
    // is destroyed before the objects it was given.
    AccountScope accountScope;
    SSHHostStore store{accountScope};
    ThemeStore theme{accountScope};
    std::unique_ptr<SSHHostsView> view;
};

TEST_F(SSHHostsViewTest, adds_trusts_tests_saves_toggles_and_deletes_a_host)
{
    PasswordSshServer server(QStringLiteral("builder"), QStringLiteral("pw-42"));
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_TRUE(view->rows().isEmpty());

    SSHHostEditor *editor = openAdd();
    ASSERT_NE(editor, nullptr);
    // An empty form cannot be saved; the button becomes enabled only after the fields below are
    // filled.
    EXPECT_FALSE(button(editor, "saveButton")->isEnabled());
    // The blanks around the alias are there on purpose: the saved host has to come out as "vps".
    type(editor, "aliasField", QStringLiteral(" vps "));
    type(editor, "hostField", QStringLiteral("127.0.0.1"));
    type(editor, "portField", QString::number(server.port()));
    type(editor, "usernameField", QStringLiteral("builder"));
    QTest::keyClicks(edit(editor, "passwordField"), QStringLiteral("pw-42"));
    EXPECT_TRUE(button(editor, "saveButton")->isEnabled());

    // Nothing pinned: the server's key is shown before any secret is sent.
    QTest::mouseClick(button(editor, "testButton"), Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return editor->findChild<QWidget *>(QStringLiteral("trustBox"))->isVisible(); }, 30000));
    EXPECT_TRUE(editor->findChild<QLabel *>(QStringLiteral("trustText"))->text().contains(server.hostFingerprint()));
    // Up to the trust question no password has been sent and no host has been stored.
    EXPECT_EQ(server.passwordAttempts(), 0);
    EXPECT_TRUE(store.hosts().isEmpty());

    QTest::mouseClick(button(editor, "trustButton"), Qt::LeftButton);
    // Trusting stores the host with the server's fingerprint and carries on with the test. Waiting
    // for testing() to end as well keeps a text shown during the run from being taken for the
    // result.
    auto *result = editor->findChild<QLabel *>(QStringLiteral("testResult"));
    ASSERT_TRUE(waitUntil([&] { return result->isVisible() && !editor->model().testing(); }, 30000));
    EXPECT_TRUE(result->text().startsWith(QStringLiteral("\u2705 Linux "))) << result->text().toStdString();
    // The host is in the store and listed with its shield before Save is clicked.
    ASSERT_EQ(store.hosts().size(), 1);
    EXPECT_EQ(store.hosts().at(0).knownHostKey, server.hostFingerprint());
    ASSERT_EQ(view->rows().size(), 1);
    EXPECT_TRUE(view->rows().at(0)->showsShield());

    // Save after the sheet's own pinning keeps the pin.
    QTest::mouseClick(button(editor, "saveButton"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    const SSHHostConfig saved = store.hosts().at(0);
    EXPECT_EQ(saved.alias, QStringLiteral("vps"));
    EXPECT_EQ(saved.knownHostKey, server.hostFingerprint());
    EXPECT_TRUE(saved.hasSecret);
    // The password is kept apart from the host, under an account name derived from its ID; the
    // host itself only notes that a secret exists.
    EXPECT_EQ(readSecret(SSHHostStore::sshSecretAccount(saved.id)), QStringLiteral("pw-42"));
    SSHHostRow *row = view->rows().at(0);
    EXPECT_TRUE(row->showsKeyMark());
    EXPECT_EQ(row->badgeText(), QStringLiteral("password"));
    EXPECT_FALSE(view->emptyLabel()->isVisible());

    QTest::mouseClick(row->enabledSwitch(), Qt::LeftButton);
    EXPECT_FALSE(store.hosts().at(0).enabled);
    // A click on the switch toggles the host without opening the editor, unlike a click on the
    // row.
    EXPECT_EQ(view->editor(), nullptr);

    // The row is asked for again instead of reusing `row`, since the list may have been rebuilt
    // when the host changed.
    view->rows().at(0)->setFocus();
    QTest::keyClick(view->rows().at(0), Qt::Key_Delete);
    EXPECT_TRUE(store.hosts().isEmpty());
    // No value at all, rather than an empty one: deleting the host removed its secret too.
    EXPECT_EQ(readSecret(SSHHostStore::sshSecretAccount(saved.id)), std::nullopt);
    EXPECT_TRUE(view->emptyLabel()->isVisible());
}

TEST_F(SSHHostsViewTest, a_changed_host_key_fails_in_red_and_stores_nothing)
{
    PasswordSshServer server(QStringLiteral("builder"), QStringLiteral("pw-42"));
    ASSERT_TRUE(server.start());
    SSHHostConfig host = SSHHostConfig::newHost();
    host.alias = QStringLiteral("vps");
    host.host = QStringLiteral("127.0.0.1");
    host.port = server.port();
    host.username = QStringLiteral("builder");
    // Differs from the server's real fingerprint, so the connection test meets a changed key.
    host.knownHostKey = QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    store.upsert(host, QStringLiteral("pw-42"));
    // A copy to compare with twice, after the failed test and after Cancel.
    const QList<SSHHostConfig> before = store.hosts();

    QTest::mouseClick(view->rows().at(0), Qt::LeftButton);
    SSHHostEditor *editor = view->editor();
    ASSERT_NE(editor, nullptr);
    // The unsaved new alias makes an unwanted write visible: if the connection test stored the
    // form, the list would differ from `before`.
    type(editor, "aliasField", QStringLiteral("renamed"));
    QTest::mouseClick(button(editor, "testButton"), Qt::LeftButton);
    auto *result = editor->findChild<QLabel *>(QStringLiteral("testResult"));
    ASSERT_TRUE(waitUntil([&] { return result->isVisible() && !editor->model().testing(); }, 30000));

    // The message names both sides, the pinned key it expected and the fingerprint the server
    // presented.
    EXPECT_TRUE(result->text().startsWith(QStringLiteral("\u274C Host key changed!\nExpected SHA256:AAAA")));
    EXPECT_TRUE(result->text().contains(server.hostFingerprint()));
    // The mismatch stops the connection before the password is offered.
    EXPECT_EQ(server.passwordAttempts(), 0);
    EXPECT_EQ(store.hosts(), before);
    QTest::mouseClick(button(editor, "cancelButton"), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    EXPECT_EQ(store.hosts(), before);
}

TEST_F(SSHHostsViewTest, the_port_decides_whether_the_form_can_be_saved)
{
    const struct
    {
        QString port;
        bool valid;
        // Read only for valid rows; the zero in the others is a filler.
        qint64 stored;
    } rows[] = {
        {QStringLiteral("0"), false, 0},        {QStringLiteral("-22"), false, 0},
        {QStringLiteral("22a"), false, 0},      {QString(), false, 0},
        {QStringLiteral(" 22"), false, 0},      {QStringLiteral("+22"), true, 22},
        {QStringLiteral("70000"), true, 70000}, {QStringLiteral("2222"), true, 2222},
    };
    for (const auto &row : rows) {
        // Names the port in a failure message, as all rows run through the same checks.
        SCOPED_TRACE(row.port.toStdString());
        SSHHostEditor *editor = openAdd();
        ASSERT_NE(editor, nullptr);
        type(editor, "aliasField", QStringLiteral("box"));
        type(editor, "hostField", QStringLiteral("box.example"));
        type(editor, "usernameField", QStringLiteral("me"));
        QLineEdit *port = edit(editor, "portField");
        // Select and Backspace empty the field whatever a new form starts with. The row with an
        // empty port depends on this, because it types nothing afterwards.
        port->selectAll();
        QTest::keyClick(port, Qt::Key_Backspace);
        QTest::keyClicks(port, row.port);

        EXPECT_EQ(button(editor, "saveButton")->isEnabled(), row.valid);
        EXPECT_EQ(button(editor, "testButton")->isEnabled(), row.valid);
        // Either button closes the sheet, so the next round opens a new one.
        QTest::mouseClick(button(editor, row.valid ? "saveButton" : "cancelButton"), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
        if (row.valid) {
            ASSERT_EQ(store.hosts().size(), 1);
            EXPECT_EQ(store.hosts().at(0).port, row.stored);
            // Keeps the list at one host per round, which the size check and at(0) rely on.
            store.remove(store.hosts().at(0));
        } else {
            EXPECT_TRUE(store.hosts().isEmpty());
        }
    }
}

TEST_F(SSHHostsViewTest, the_context_menu_deletes_a_row)
{
    SSHHostConfig host = SSHHostConfig::newHost();
    host.alias = QStringLiteral("box");
    host.host = QStringLiteral("box.example");
    host.port = 2200;
    host.authMethod = QStringLiteral("key");
    // Stored without a secret and without a pinned key, so the row shows neither the key mark nor
    // the shield.
    store.upsert(host, std::nullopt);
    SSHHostRow *row = view->rows().at(0);
    EXPECT_EQ(row->badgeText(), QStringLiteral("key"));
    EXPECT_FALSE(row->showsShield());
    EXPECT_FALSE(row->showsKeyMark());

    // Sent straight to the row, so it is handled before sendEvent returns and the menu can be
    // looked up on the next line. The action is then triggered directly, without a click on the
    // menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), row->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(row, &event);
    QMenu *menu = row->findChild<QMenu *>(QStringLiteral("hostRowMenu"));
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction *>(QStringLiteral("deleteHost"))->trigger();

    EXPECT_TRUE(store.hosts().isEmpty());
}

// Pictures of the page and the editor sheet in a dark and a light theme, for a
// person to look at. Runs only when VANTLE_SCREENSHOT_DIR names a folder.
TEST_F(SSHHostsViewTest, screenshots_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    SSHHostConfig pinned = SSHHostConfig::newHost();
    pinned.alias = QStringLiteral("vps");
    pinned.host = QStringLiteral("vps.example.com");
    pinned.username = QStringLiteral("deploy");
    pinned.knownHostKey = QStringLiteral("SHA256:abc");
    // The two hosts differ in each visible trait: this one is enabled, pinned and has a password,
    // the other is disabled, unpinned and uses a key.
    store.upsert(pinned, QStringLiteral("pw"));
    SSHHostConfig box = SSHHostConfig::newHost();
    box.alias = QStringLiteral("build-box");
    box.host = QStringLiteral("10.0.0.5");
    box.port = 2222;
    box.authMethod = QStringLiteral("key");
    box.enabled = false;
    store.upsert(box, std::nullopt);
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        // SetUp applied the palette for the first theme only, so it is set again for each look.
        view->setPalette(settingsPalette(theme.palette()));
        // Delivers pending layout and style events, so the picture shows the new look.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*view, QStringLiteral("ssh-hosts-%1").arg(rawValue(look))));
        view->openEditor(store.hosts().at(0));
        SSHHostEditor *editor = view->editor();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(saveScreenshot(*editor, QStringLiteral("ssh-editor-%1").arg(rawValue(look))));
        editor->reject();
        // The sheet has to be gone before the next look photographs the page and opens another.
        ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    }
}

} // namespace
