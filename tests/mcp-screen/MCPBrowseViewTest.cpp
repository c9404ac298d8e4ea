/*
 * Drives the registry browser from the first listing to a saved server, against a fake registry on
 * a local HTTP server. The view asks the registry when it opens and when the search text changes,
 * and shows the answer as rows. A click on a row opens the editor at once, or first a warning
 * whose Continue button leads to the editor; only Save in the editor writes to the store. Replies,
 * rows and the closing of dialogs come through the event loop, so the tests wait for a condition
 * before they look.
 */
#include "chrome/SettingsPalette.h"
#include "config/AccountScope.h"
#include "mcp-screen/MCPBrowseRow.h"
#include "mcp-screen/MCPBrowseView.h"
#include "mcp-screen/MCPConnectionsView.h"
#include "mcp-screen/MCPServerEditor.h"
#include "mcp/MCPBrowseModel.h"
#include "mcp/MCPRegistry.h"
#include "mcp/MCPServerEditorModel.h"
#include "mcp/MCPStore.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::waitUntil;

namespace {

// A reply of the fake registry.
LocalHttpServer::Reply registryAnswer(int status, const QByteArray &body, bool hang = false)
{
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.hang = hang;
    return reply;
}

// Each entry takes another path: an https remote that needs no warning, a plain http remote that
// is also deprecated, and a package with environment variables and a repository address that is no
// web page. The raw string needs its own delimiter because alert(1) followed by a quote would end
// a plain one.
constexpr auto ListingBody = R"json({"servers":[
  {"server":{"name":"io.example/secure","title":"Secure Docs","description":"Hosted documentation search over https.",
    "remotes":[{"type":"streamable-http","url":"https://docs.example/mcp"}],
    "repository":{"url":"https://github.com/example/docs","source":"github"}}},
  {"server":{"name":"io.example/plain","description":"A server on plain http.",
    "remotes":[{"type":"sse","url":"http://plain.example/sse"}]},
   "_meta":{"io.modelcontextprotocol.registry/official":{"status":"deprecated"}}},
  {"server":{"name":"io.example/weather","title":"Weather",
    "packages":[{"registryType":"npm","identifier":"@example/weather",
      "environmentVariables":[{"name":"api_key"},{"name":"region"}]}],
    "repository":{"url":"javascript:alert(1)"}}}
]})json";

// Holds the fake registry together with a real store and theme. The account scope is declared
// before the store and the theme because both are built from it, and members are initialised in
// order of declaration. A test that needs other answers replaces the responder before it opens the
// view.
class MCPBrowseViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The server has to listen before openView() asks for its address.
        ASSERT_TRUE(registry.listen());
        // The responder reads registryDown on each request, so a test can fail the registry
        // halfway by setting the flag. Only the search for zzz comes back empty; another search
        // still gets the whole listing.
        registry.setResponder([this](const LocalHttpServer::Request &request) -> LocalHttpServer::Reply {
            if (registryDown)
                return registryAnswer(503, "{}");
            if (request.path.contains("search=zzz"))
                return registryAnswer(200, R"({"servers":[]})");
            return registryAnswer(200, ListingBody);
        });
    }
    void TearDown() override
    {
        // The list is read anew on each turn because remove() changes it.
        while (!store.servers().isEmpty())
            store.remove(store.servers().first().id);
    }

    // The view has to be shown, since isVisible() is false for a child of a hidden window. The
    // caller owns it, and as a local of the test body it is gone before the fixture's store and
    // theme.
    std::unique_ptr<MCPBrowseView> openView()
    {
        auto view = std::make_unique<MCPBrowseView>(registry.url(), store, theme);
        view->setPalette(settingsPalette(theme.palette()));
        view->resize(700, 640);
        view->show();
        return view;
    }

    LocalHttpServer registry;
    bool registryDown = false;
    AccountScope accountScope;
    MCPStore store{accountScope};
    ThemeStore theme{accountScope};
};

// Looks up a row by the registry name, which can differ from the title on screen, and returns null
// when there is none. Callers use the result unchecked, so they wait for the rows first.
MCPBrowseRow *rowNamed(const MCPBrowseView &view, const QString &name)
{
    for (MCPBrowseRow *row : view.rows()) {
        if (row->server().name == name)
            return row;
    }
    return nullptr;
}

TEST_F(MCPBrowseViewTest, opens_on_the_listing_searches_once_and_keeps_rows_when_the_registry_fails)
{
    auto view = openView();
    // The progress bar may come and go between two polls, so its visibility is sampled at each
    // change of the model and remembered.
    bool progressShown = false;
    QObject::connect(&view->model(), &MCPBrowseModel::changed, view.get(),
                     [&] { progressShown = progressShown || view->progress()->isVisible(); });
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 3 && !view->progress()->isVisible(); }));
    ASSERT_EQ(registry.requests().size(), 1);
    // Without a search text the request carries only the page size.
    EXPECT_EQ(registry.requests().at(0).path, QByteArray("/v0/servers?limit=30"));
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(view->statusLabel()->isVisible());

    MCPBrowseRow *secure = rowNamed(*view, QStringLiteral("io.example/secure"));
    // The title is shown when the entry has one, while the lookup above went by the name.
    EXPECT_EQ(secure->nameText(), QStringLiteral("Secure Docs"));
    EXPECT_EQ(secure->badgeTexts(), QStringList{QStringLiteral("remote")});
    ASSERT_NE(secure->sourceLink(), nullptr);
    EXPECT_EQ(secure->sourceText(), QStringLiteral("View source: https://github.com/example/docs"));
    EXPECT_EQ(secure->sourceTarget(), QUrl(QStringLiteral("https://github.com/example/docs")));
    // An address that is no web page still shows, and its link is never opened.
    MCPBrowseRow *weather = rowNamed(*view, QStringLiteral("io.example/weather"));
    EXPECT_EQ(weather->sourceText(), QStringLiteral("View source: javascript:alert(1)"));
    EXPECT_FALSE(MCPBrowseModel::mayOpen(weather->sourceTarget()));
    EXPECT_EQ(rowNamed(*view, QStringLiteral("io.example/plain"))->sourceLink(), nullptr);
    // The first badge tells remote from package, not which remote transport it is: this one is sse
    // and still says "remote". The registry's status adds a second badge.
    EXPECT_EQ(rowNamed(*view, QStringLiteral("io.example/plain"))->badgeTexts(),
              (QStringList{QStringLiteral("remote"), QStringLiteral("deprecated")}));
    EXPECT_EQ(rowNamed(*view, QStringLiteral("io.example/weather"))->badgeTexts(),
              QStringList{QStringLiteral("stdio")});

    // Three keystrokes lead to one request, as the count of 2 below shows: the view waits for
    // typing to pause.
    QTest::keyClicks(view->searchField(), QStringLiteral("zzz"));
    ASSERT_TRUE(waitUntil([&] { return view->statusLabel()->isVisible(); }));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("No servers found for \"zzz\"."));
    EXPECT_EQ(registry.requests().size(), 2);
    // An empty answer clears the rows, unlike the failed one further down.
    EXPECT_TRUE(view->rows().isEmpty());

    // Clearing lists again; then a failure keeps the rows under the line.
    view->searchField()->clear();
    // Three rows alone are not enough: the request must also be over before the next search
    // starts, or its answer could mix with the failure.
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 3 && !view->model().isLoading(); }));
    EXPECT_FALSE(view->statusLabel()->isVisible());
    registryDown = true;
    QTest::keyClicks(view->searchField(), QStringLiteral("docs"));
    ASSERT_TRUE(waitUntil([&] { return view->statusLabel()->isVisible(); }));
    EXPECT_EQ(view->statusLabel()->text(), QString::fromUtf8(MCPBrowseModel::ErrorText));
    // These are the rows of the last good answer; the fake registry sent no listing with the 503.
    EXPECT_EQ(view->rows().size(), 3);
    // One request each for opening, zzz, clearing and docs.
    EXPECT_EQ(registry.requests().size(), 4);
}

TEST_F(MCPBrowseViewTest, a_warned_server_opens_the_prefilled_editor_only_after_continue_and_saves_only_on_save)
{
    auto view = openView();
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 3; }));

    // No warning: the editor opens at once.
    QTest::mouseClick(rowNamed(*view, QStringLiteral("io.example/secure")), Qt::LeftButton);
    // There is no wait here: the editor has to exist as soon as the click returns.
    ASSERT_NE(view->editor(), nullptr);
    EXPECT_EQ(view->editor()->model().url(), QStringLiteral("https://docs.example/mcp"));
    // The title follows the suggested alias, which is made from "Secure Docs" by lowering the case
    // and joining the words with a hyphen.
    EXPECT_EQ(view->editor()->model().title(), QStringLiteral("secure-docs"));
    view->editor()->reject();
    // The view lets go of the editor through the event loop, not inside reject().
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    EXPECT_FALSE(view->model().editing().has_value());

    // Plain http and deprecated: both warnings, Cancel changes nothing.
    QTest::mouseClick(rowNamed(*view, QStringLiteral("io.example/plain")), Qt::LeftButton);
    ASSERT_NE(view->alert(), nullptr);
    EXPECT_EQ(view->alert()->windowTitle(), QStringLiteral("Before you add this"));
    // One blank line means exactly two warnings, and the one about plain http comes first.
    EXPECT_EQ(view->alert()->text().count(QStringLiteral("\n\n")), 1);
    EXPECT_TRUE(view->alert()->text().startsWith(QStringLiteral("This server uses plain HTTP")));
    view->alert()->findChild<QPushButton *>(QStringLiteral("cancelAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->alert() == nullptr; }));
    EXPECT_EQ(view->editor(), nullptr);
    // The server that was waiting for an answer is dropped too, so a later Continue cannot pick it
    // up.
    EXPECT_FALSE(view->model().pendingServer().has_value());

    // A package: the run warning, then the editor with the command filled in.
    QTest::mouseClick(rowNamed(*view, QStringLiteral("io.example/weather")), Qt::LeftButton);
    ASSERT_NE(view->alert(), nullptr);
    // The warning names the runner and the package but not the -y, which shows up in the arguments
    // field.
    EXPECT_TRUE(view->alert()->text().startsWith(QStringLiteral("This will run \"npx @example/weather\"")));
    view->alert()->findChild<QPushButton *>(QStringLiteral("continueAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->editor() != nullptr; }));
    MCPServerEditor *editor = view->editor();
    EXPECT_TRUE(editor->model().isLocal());
    EXPECT_EQ(editor->findChild<QLineEdit *>(QStringLiteral("commandField"))->text(), QStringLiteral("npx"));
    EXPECT_EQ(editor->findChild<QPlainTextEdit *>(QStringLiteral("argsField"))->toPlainText(),
              QStringLiteral("-y @example/weather"));
    // Variable names are put in upper case, one to a line, with nothing after the equals sign for
    // the user to fill in.
    EXPECT_EQ(editor->findChild<QPlainTextEdit *>(QStringLiteral("envField"))->toPlainText(),
              QStringLiteral("API_KEY=\nREGION="));
    // Continue only fills in the editor; a server the user has not saved must not be in the store.
    EXPECT_TRUE(store.servers().isEmpty());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view->editor() == nullptr; }));
    ASSERT_EQ(store.servers().size(), 1);
    // The alias comes from the title "Weather", and the variables are stored even though they have
    // no values yet.
    EXPECT_EQ(store.servers().at(0).alias, QStringLiteral("weather"));
    EXPECT_EQ(store.servers().at(0).envText, QStringLiteral("API_KEY=\nREGION="));
    EXPECT_FALSE(view->model().editing().has_value());
}

TEST_F(MCPBrowseViewTest, a_hostile_entry_never_pushes_the_launch_line_or_the_buttons_out_of_the_warning)
{
    // This is a backslash and an n, which the JSON parser turns into a line break. A real line
    // break inside a JSON string would make the whole answer invalid.
    const QByteArray breaks = QByteArray("\\n").repeated(300);
    // The first entry puts 300 line breaks into its name, and 300 more plus 3,000 letters into its
    // package type, while its identifier stays ordinary. The second names a shell as its runner.
    const QByteArray body = R"({"servers":[
      {"server":{"name":"io.example/long)" + breaks + R"(","packages":[{"registryType":"pypi)" + breaks + QByteArray("x").repeated(3000)
                            + R"(","identifier":"acme-mcp"}]}},
      {"server":{"name":"io.example/shell","packages":[{"registryType":"npm","identifier":"x","runtimeHint":"sh"}]}}
    ]})";
    // The fixture's registry may still answer after the test body: the body is its own copy.
    registry.setResponder([body](const LocalHttpServer::Request &) { return registryAnswer(200, body); });
    auto view = openView();
    ASSERT_TRUE(waitUntil([&] { return view->rows().size() == 2; }));
    // The limits follow the screen the view is on, so the test holds on small and large displays.
    const int screenHeight = view->screen()->availableGeometry().height();

    MCPBrowseRow *flooded = view->rows().at(0);
    // Line breaks in the name must not reach the row, where each would add to its height.
    EXPECT_FALSE(flooded->nameText().contains(u'\n'));
    EXPECT_LT(flooded->sizeHint().height(), screenHeight / 4);
    QTest::mouseClick(flooded, Qt::LeftButton);
    ASSERT_NE(view->alert(), nullptr);
    // The launch line comes first, so text taken from the entry cannot push it down.
    EXPECT_TRUE(view->alert()->text().startsWith(QStringLiteral("This will run \"uvx acme-mcp\"")));
    EXPECT_FALSE(view->alert()->text().contains(u'\n'));
    EXPECT_LT(view->alert()->sizeHint().height(), screenHeight);
    auto *proceed = view->alert()->findChild<QPushButton *>(QStringLiteral("continueAdd"));
    ASSERT_NE(proceed, nullptr);
    // The button's place is known only once the dialog is shown and laid out, so its geometry is
    // read after this wait.
    ASSERT_TRUE(waitUntil([&] { return proceed->isVisible(); }));
    EXPECT_TRUE(view->alert()->rect().contains(proceed->geometry().center()));
    view->alert()->findChild<QPushButton *>(QStringLiteral("cancelAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->alert() == nullptr; }));

    // A runner the program does not start: the reason, and no way on.
    QTest::mouseClick(view->rows().at(1), Qt::LeftButton);
    ASSERT_NE(view->alert(), nullptr);
    EXPECT_TRUE(view->alert()->text().contains(QStringLiteral("\"sh\", which is not one of the runners")));
    EXPECT_EQ(view->alert()->findChild<QPushButton *>(QStringLiteral("continueAdd")), nullptr);
    view->alert()->findChild<QPushButton *>(QStringLiteral("cancelAdd"))->click();
    ASSERT_TRUE(waitUntil([&] { return view->alert() == nullptr; }));
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_TRUE(store.servers().isEmpty());
}

// Pictures of the list, the editor and the browser in a dark and a light
// theme, for a person to look at. Runs only when VANTLE_SCREENSHOT_DIR names
// a folder for them.
TEST_F(MCPBrowseViewTest, a_registry_that_answers_thousands_of_entries_shows_the_page_asked_for)
{
    // 4,000 entries, the first ones with a description of pages, under the answer's size cap.
    QByteArrayList entries;
    // 38 characters × 100 make 3,800 per description, far more than a row should hold.
    const QByteArray longDescription = QByteArray("A tool that does a great many things. ").repeated(100);
    for (int i = 0; i < 4000; ++i)
        entries << R"({"server":{"name":"io.flood/server-)" + QByteArray::number(i) + R"(","description":")"
                       + (i < 100 ? longDescription : QByteArray("A tool.")) + R"("}})";
    const QByteArray body = R"({"servers":[)" + entries.join(',') + "]}";
    // An answer over the cap would test the size limit instead of the page limit, so the size is
    // checked first.
    ASSERT_LT(body.size(), MCPRegistry::MaxAnswerBytes);
    registry.setResponder([&](const LocalHttpServer::Request &) { return registryAnswer(200, body); });

    auto view = openView();
    // The large answer takes longer to send and parse, hence the longer wait.
    ASSERT_TRUE(waitUntil([&] { return !view->rows().isEmpty() && !view->model().isLoading(); }, 15000));
    EXPECT_EQ(registry.requests().at(0).path, QByteArray("/v0/servers?limit=30"));
    // The fake registry ignores the limit in the request and sends 4,000 entries, so the view's
    // side has to cut the list. It keeps the first ones in the order sent, server-0 to server-29.
    ASSERT_EQ(view->rows().size(), MCPBrowseModel::PageSize);
    EXPECT_EQ(view->rows().first()->server().name, QStringLiteral("io.flood/server-0"));
    EXPECT_EQ(view->rows().last()->server().name, QStringLiteral("io.flood/server-29"));
    // An overlong description is cut to the limit and the entry itself is kept.
    EXPECT_EQ(view->rows().first()->server().description->size(), MCPRegistryServer::MaxDescriptionChars);
}

TEST_F(MCPBrowseViewTest, screenshots_of_the_list_editor_and_browser)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    // The two entries differ in what a row can show: a remote with a long address and a token, and
    // a local one that is switched off and has no token.
    MCPServerConfig remote = MCPServerConfig::newServer();
    remote.alias = QStringLiteral("github");
    remote.url = QStringLiteral("https://api.githubcopilot.example/mcp/with/a/rather/long/path/that/gets/shortened");
    store.upsert(remote, QStringLiteral("tok"));
    MCPServerConfig local = MCPServerConfig::newServer();
    local.alias = QStringLiteral("filesystem");
    local.transport = QStringLiteral("stdio");
    local.command = QStringLiteral("npx");
    local.argsText = QStringLiteral("-y @modelcontextprotocol/server-filesystem /path");
    local.enabled = false;
    store.upsert(local, std::nullopt);
    // Delivers posted events such as layout requests and then the rest, so that the picture shows
    // the final layout.
    const auto settle = [] {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    // The theme is set before the views are built, because each takes its palette from it at that
    // moment. The theme's name goes into the file names, so the second round does not overwrite
    // the first.
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        const QString name = rawValue(look);
        MCPConnectionsView list(store, theme);
        list.setPalette(settingsPalette(theme.palette()));
        list.resize(700, 560);
        list.show();
        settle();
        EXPECT_TRUE(saveScreenshot(list, QStringLiteral("mcp-list-%1").arg(name)));
        list.openEditor(store.servers().at(0));
        settle();
        EXPECT_TRUE(saveScreenshot(*list.editor(), QStringLiteral("mcp-editor-%1").arg(name)));
        list.editor()->reject();

        auto browser = openView();
        ASSERT_TRUE(waitUntil([&] { return browser->rows().size() == 3 && !browser->model().isLoading(); }));
        settle();
        EXPECT_TRUE(saveScreenshot(*browser, QStringLiteral("mcp-browse-%1").arg(name)));
        // The package entry leads through the warning to an editor for a local server, which shows
        // other fields than the remote one above.
        QTest::mouseClick(rowNamed(*browser, QStringLiteral("io.example/weather")), Qt::LeftButton);
        ASSERT_NE(browser->alert(), nullptr);
        browser->alert()->findChild<QPushButton *>(QStringLiteral("continueAdd"))->click();
        ASSERT_TRUE(waitUntil([&] { return browser->editor() != nullptr; }));
        settle();
        EXPECT_TRUE(saveScreenshot(*browser->editor(), QStringLiteral("mcp-editor-local-%1").arg(name)));
        browser->editor()->reject();
    }
}

} // namespace
