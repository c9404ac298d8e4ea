/*
 * Exercises the browse model in two ways. The static functions (warnings, refusal, makeConfig,
 * aliasFor, sourceURL, mayOpen) are fed entries parsed from JSON literals by registryServer, while
 * the search behaviour runs against FakeRegistry, a loopback server that picks its reply from the
 * search text in the request path. Selection tests drive one model through select, then
 * continuePending or cancelPending, and read pendingServer and editing after each step. Searches
 * answer asynchronously, so those tests wait on the model's state or on the request count before
 * they compare. FakeRegistry::hangListing is static and outlives a single registry, so a test that
 * turns it on has to turn it off.
 */
#include "mcp/MCPBrowseModel.h"
#include "mcp/MCPRegistry.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vantle::test::LocalHttpServer;
using vantle::test::waitUntil;

// A reply of the fake registry.
LocalHttpServer::Reply registryAnswer(int status, const QByteArray &body, bool hang = false)
{
    // With hang set the tests count on the request staying open without an answer, so status and
    // body carry no meaning then.
    LocalHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.hang = hang;
    return reply;
}

// A literal that doesn't parse into an entry records a failure with its text and yields a default
// entry. The calling test can then go on to its own checks without dereferencing an empty
// optional.
MCPRegistryServer registryServer(const char *json)
{
    const auto server = MCPRegistryServer::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(server.has_value()) << json;
    return server.value_or(MCPRegistryServer{});
}

// %1 takes the runner followed by the package name, %2 the registry type, as in "npx
// @acme/weather" and "npm". The wording holds a dash outside ASCII, so it has to be decoded with
// fromUtf8 before it is compared.
constexpr auto RunWarning = "This will run \"%1\" on your connected computer the first time it's enabled — that "
                            "downloads and executes code from %2. Only continue if you trust the publisher.";
constexpr auto PlainHttpWarning = "This server uses plain HTTP, not HTTPS — any token you enter would be sent "
                                  "unencrypted over the network.";
// This line is added to the other warnings and doesn't replace them: a deprecated package is
// expected to give two.
constexpr auto DeprecatedWarning = "This entry is marked DEPRECATED in the registry — it may be unmaintained or "
                                   "replaced by a newer one.";

TEST(MCPBrowseModelTest, warns_about_what_continue_builds_and_builds_the_entry)
{
    // One registry entry with what both functions must make of it. The warnings are compared as a
    // whole list, so an extra one or a different order fails. An empty url, command, args or env
    // means makeConfig must leave that field empty.
    struct Case
    {
        const char *json;
        QStringList warnings;
        const char *transport;
        const char *url;
        const char *command;
        const char *args;
        const char *env;
    };
    // The two-argument arg fills both places in one pass, so text put in for %1 is not itself
    // searched for %2.
    const QString npmRun
        = QString::fromUtf8(RunWarning).arg(QStringLiteral("npx @acme/weather"), QStringLiteral("npm"));
    const Case cases[] = {
        {R"({"name":"a/secure","remotes":[{"type":"streamable-http","url":"https://a.example/mcp"}]})",
         {},
         "http",
         "https://a.example/mcp",
         "",
         "",
         ""},
        {R"({"name":"a/plain","remotes":[{"type":"sse","url":"http://a.example/mcp"}]})",
         {QString::fromUtf8(PlainHttpWarning)},
         "http",
         "http://a.example/mcp",
         "",
         "",
         ""},
        {R"({"name":"a/ftp","remotes":[{"type":"sse","url":"HTTPS://A.example/mcp"}]})",
         {},
         "http",
         "HTTPS://A.example/mcp",
         "",
         "",
         ""},
        {R"({"name":"a/npm","packages":[{"registryType":"npm","identifier":"@acme/weather",
             "environmentVariables":[{"name":"api_key"},{"name":"Region"}]}]})",
         {npmRun},
         "stdio",
         "",
         "npx",
         "-y @acme/weather",
         "API_KEY=\nREGION="},
        {R"({"name":"a/py","packages":[{"registryType":"pypi","identifier":"acme-mcp"}]})",
         {QString::fromUtf8(RunWarning).arg(QStringLiteral("uvx acme-mcp"), QStringLiteral("pypi"))},
         "stdio",
         "",
         "uvx",
         "acme-mcp",
         ""},
        {R"({"name":"a/docker","packages":[{"registryType":"oci","identifier":"acme/img","runtimeHint":"docker"}]})",
         {QString::fromUtf8(RunWarning).arg(QStringLiteral("docker acme/img"), QStringLiteral("oci"))},
         "stdio",
         "",
         "docker",
         "acme/img",
         ""},
        // Both: the remote is what "Continue" builds, so its check is what shows.
        {R"({"name":"a/both","remotes":[{"type":"sse","url":"http://b.example"}],
             "packages":[{"registryType":"npm","identifier":"b"}]})",
         {QString::fromUtf8(PlainHttpWarning)},
         "http",
         "http://b.example",
         "",
         "",
         ""},
        {R"({"name":"a/none"})", {}, "http", "", "", "", ""},
    };
    for (const Case &c : cases) {
        // The same parsed entry goes to both functions, so the warning and the config are checked
        // against each other: what the user is told about is what gets built.
        const MCPRegistryServer server = registryServer(c.json);
        EXPECT_EQ(MCPBrowseModel::warnings(server), c.warnings) << c.json;
        const MCPServerConfig config = MCPBrowseModel::makeConfig(server);
        EXPECT_EQ(config.transport, QString::fromUtf8(c.transport)) << c.json;
        EXPECT_EQ(config.url, QString::fromUtf8(c.url)) << c.json;
        EXPECT_EQ(config.command, QString::fromUtf8(c.command)) << c.json;
        EXPECT_EQ(config.argsText, QString::fromUtf8(c.args)) << c.json;
        EXPECT_EQ(config.envText, QString::fromUtf8(c.env)) << c.json;
        // Whatever the registry entry holds, the config starts enabled and with no token.
        EXPECT_TRUE(config.enabled);
        EXPECT_FALSE(config.hasToken);
        // Comparing the id with its own upper-case form shows that it has no lower-case letters.
        // An empty id would pass that too, hence the next check.
        EXPECT_EQ(config.id, config.id.toUpper());
        EXPECT_FALSE(config.id.isEmpty());
    }

    // The status is set on the parsed entry by hand. In a full response it comes from the _meta
    // block beside the server, which is not part of this literal.
    MCPRegistryServer deprecated = registryServer(R"({"name":"a/old","remotes":[{"type":"sse","url":"https://o"}]})");
    deprecated.registryStatus = QStringLiteral("deprecated");
    EXPECT_EQ(MCPBrowseModel::warnings(deprecated), QStringList{QString::fromUtf8(DeprecatedWarning)});
    MCPRegistryServer oldPackage
        = registryServer(R"({"name":"p","packages":[{"registryType":"npm","identifier":"p"}]})");
    oldPackage.registryStatus = QStringLiteral("deprecated");
    // The run warning and the deprecation warning both apply here.
    EXPECT_EQ(MCPBrowseModel::warnings(oldPackage).size(), 2);
    // Two warnings joined by a blank line hold exactly one such separator, so neither warning may
    // contain a blank line of its own.
    EXPECT_EQ(MCPBrowseModel::warnings(oldPackage).join(QStringLiteral("\n\n")).count(QStringLiteral("\n\n")), 1);
}

// Refusal looks at the runner, the package identifier and the names of the environment variables.
// Each row spoils one of the three and leaves the rest acceptable, so the quoted text in the
// refusal shows which one was turned down.
TEST(MCPBrowseModelTest, an_entry_with_an_unknown_runner_or_a_name_that_is_no_package_name_is_refused)
{
    struct Case
    {
        const char *json;
        const char *named; // what the refusal shows, escaped
    };
    // An empty runtimeHint is refused, whereas an absent one falls back to a runner chosen for the
    // registry type, npx for npm and uvx for pypi. Inside the raw strings \n is a JSON escape and
    // parses to a real line break, while the expected text has a backslash followed by the letter
    // n. The last row would otherwise turn one variable name into two lines of the environment
    // text.
    const Case cases[] = {
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"x","runtimeHint":"bash"}]})", "\"bash\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"x","runtimeHint":"/tmp/npx"}]})",
         "\"/tmp/npx\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"x","runtimeHint":"npx -c sh"}]})",
         "\"npx -c sh\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"x","runtimeHint":"npx\n"}]})",
         "\"npx\\n\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"x","runtimeHint":""}]})", "\"\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"pkg --call=sh"}]})", "\"pkg --call=sh\""},
        {R"({"name":"r","packages":[{"registryType":"pypi","identifier":"--from=evil"}]})", "\"--from=evil\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"a\n\n\nb"}]})", "\"a\\n\\n\\nb\""},
        {R"({"name":"r","packages":[{"registryType":"npm","identifier":"x",
             "environmentVariables":[{"name":"KEY\nLD_PRELOAD=/tmp/evil.so"}]}]})",
         "\"KEY\\nLD_PRELOAD=/tmp/evil.so\""},
    };
    for (const Case &c : cases) {
        const MCPRegistryServer server = registryServer(c.json);
        const std::optional<QString> refusal = MCPBrowseModel::refusal(server);
        // An assertion rather than an expectation, because the optional is dereferenced right
        // below.
        ASSERT_TRUE(refusal.has_value()) << c.json;
        EXPECT_TRUE(refusal->contains(QString::fromUtf8(c.named))) << refusal->toStdString();
        EXPECT_TRUE(refusal->endsWith(QStringLiteral("It can't be added from the registry."))) << c.json;
        // The quoted value is escaped, so even the rows with line breaks give a message on a
        // single line.
        EXPECT_FALSE(refusal->contains(u'\n')) << c.json;

        // Chosen, it shows the refusal; nothing leads on to the editor.
        MCPBrowseModel model(QUrl(QStringLiteral("http://127.0.0.1:9")));
        // A refused entry takes the same first step as a warned one: it becomes the pending server
        // and the editor stays shut.
        model.select(server);
        ASSERT_TRUE(model.pendingServer().has_value()) << c.json;
        // Continuing clears the pending entry, but unlike for an entry that only has a warning, no
        // config is handed to the editor.
        model.continuePending();
        EXPECT_FALSE(model.pendingServer().has_value());
        EXPECT_FALSE(model.editing().has_value()) << c.json;
        // makeConfig holds back the command on its own as well, so a caller that hasn't asked for
        // the refusal first still gets nothing to run.
        EXPECT_TRUE(MCPBrowseModel::makeConfig(server).command.isEmpty()) << c.json;
    }
    // Each runner in the list is accepted for an npm package, including those that belong to
    // another registry type. A runner added to the list is covered here without a new row.
    for (const char *runner : MCPBrowseModel::Runners) {
        // The literal holds exactly one package, which is what makes the dereference and the index
        // 0 on the next line valid.
        MCPRegistryServer server = registryServer(R"({"name":"ok","packages":[{"registryType":"npm","identifier":"x"}]})");
        (*server.packages)[0].runtimeHint = QString::fromLatin1(runner);
        EXPECT_FALSE(MCPBrowseModel::refusal(server).has_value()) << runner;
    }
}

TEST(MCPBrowseModelTest, registry_text_in_a_warning_is_one_short_line)
{
    // Line breaks and a flood of text in every field the run warning names.
    const QString breaks = QStringLiteral("\n").repeated(400);
    // The registry type only begins with "pypi", yet the entry is expected to pass refusal and to
    // run with uvx. Written out in full, the two fields would make a warning of more than 10,000
    // characters.
    QJsonObject package{{QStringLiteral("registryType"), QStringLiteral("pypi") + breaks + QStringLiteral("x").repeated(5000)},
                        {QStringLiteral("identifier"), QStringLiteral("acme-") + QStringLiteral("y").repeated(5000)}};
    QJsonObject object{{QStringLiteral("name"), QStringLiteral("n") + breaks},
                       {QStringLiteral("packages"), QJsonArray{package}}};
    // Built from objects instead of a literal because of the repeated text, so the optional is
    // checked here and not by registryServer.
    const std::optional<MCPRegistryServer> server = MCPRegistryServer::fromJson(object);
    ASSERT_TRUE(server.has_value());
    ASSERT_FALSE(MCPBrowseModel::refusal(*server).has_value());
    const QStringList warnings = MCPBrowseModel::warnings(*server);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_FALSE(warnings.first().contains(u'\n'));
    // The fixed wording takes roughly 160 characters, which leaves the rest of the 600 for the two
    // shortened values.
    EXPECT_LT(warnings.first().size(), 600);
    EXPECT_TRUE(warnings.first().startsWith(QStringLiteral("This will run \"uvx acme-yyy")));
    // The shortening keeps the start of a value, and its line breaks appear as a backslash and an
    // n.
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("from pypi\\n\\n")));
    // The values are shortened before they go into the sentence. Cutting the finished sentence
    // instead would lose this closing advice.
    EXPECT_TRUE(warnings.first().endsWith(QStringLiteral("Only continue if you trust the publisher.")));
    // What is run is still the whole name.
    EXPECT_EQ(MCPBrowseModel::makeConfig(*server).argsText, package.value(QStringLiteral("identifier")).toString());
}

TEST(MCPBrowseModelTest, forms_aliases_from_the_display_name)
{
    // Letters are lower-cased, and a run of blanks, dots, slashes or punctuation becomes a single
    // dash, with none left at either end: "My  Server!!" gives "my-server". Letters outside ASCII
    // are kept. The bold A in the last row takes two UTF-16 units, so code that looks at one QChar
    // at a time would not see it as a letter. A name without any letters gives an empty alias.
    const std::pair<const char *, const char *> cases[] = {
        {"io.github.example/weather-tool", "io-github-example-weather-tool"},
        {"My  Server!!", "my-server"},
        {"--Café Über--", "café-über"},
        {"日本語 サーバー", "日本語-サーバー"},
        {"!!!", ""},
        {"𝐀lpha", "𝐀lpha"},
    };
    for (const auto &[name, alias] : cases)
        EXPECT_EQ(MCPBrowseModel::aliasFor(QString::fromUtf8(name)), QString::fromUtf8(alias)) << name;

    // An empty title counts as no title, so the alias is formed from the name.
    MCPRegistryServer untitled = registryServer(R"({"name":"io.github.example/weather-tool","title":""})");
    EXPECT_EQ(MCPBrowseModel::makeConfig(untitled).alias, QStringLiteral("io-github-example-weather-tool"));
}

TEST(MCPBrowseModelTest, opens_only_web_addresses_from_a_repository_link)
{
    EXPECT_EQ(MCPBrowseModel::sourceURL({QStringLiteral("https://github.com/a/b"), std::nullopt}),
              QUrl(QStringLiteral("https://github.com/a/b")));
    EXPECT_EQ(MCPBrowseModel::sourceURL({QStringLiteral("http://exa mple.com/%zz"), std::nullopt}),
              QUrl(QStringLiteral("https://")));
    // The scheme has to be http or https and a host has to follow it. Script, file and custom
    // schemes are turned down even when they are well formed.
    const std::pair<const char *, bool> cases[] = {
        {"https://github.com/a/b", true}, {"http://git.example/a", true},    {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},    {"vantleagent://settings", false}, {"https://", false},
    };
    for (const auto &[url, opens] : cases)
        EXPECT_EQ(MCPBrowseModel::mayOpen(QUrl(QString::fromUtf8(url))), opens) << url;
}

// A registry on loopback: the listing, a search with one hit, one with none,
// one that fails, and one that never answers.
class FakeRegistry
{
public:
    // The order of the branches matters. The named searches come before the general "search="
    // test, which would otherwise answer them with an empty list, and the plain listing is what
    // remains.
    FakeRegistry()
    {
        server.setResponder([](const LocalHttpServer::Request &request) -> LocalHttpServer::Reply {
            // The path includes the query string, and the match is on a part of it: "search=git"
            // finds the hit, while "search=g" or "search=gi" would fall through to the empty list.
            const QByteArray path = request.path;
            if (path.contains("search=down"))
                return registryAnswer(500, "{}");
            // hangListing holds up only requests without a search, so a search can still be
            // answered while the listing is left open.
            if (path.contains("search=slow") || (hangListing && !path.contains("search=")))
                return registryAnswer(200, {}, true);
            if (path.contains("search=git"))
                return registryAnswer(200, R"({"servers":[{"server":{"name":"io.github/git","title":"Git"}}]})");
            if (path.contains("search="))
                return registryAnswer(200, R"({"servers":[]})");
            return registryAnswer(200, R"({"servers":[{"server":{"name":"a/one"}},{"server":{"name":"a/two"}}]})");
        });
    }
    bool listen() { return server.listen(); }
    // Paths come in the order the requests arrived, query string included. The tests use the count
    // to prove that no extra request was sent, and the last one to see what was asked.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> paths;
        for (const LocalHttpServer::Request &request : server.requests())
            paths << request.path;
        return paths;
    }
    // Static because the responder captures nothing and still has to read it. It can be changed
    // while a server is running, since it is read anew for each request.
    static inline bool hangListing = false;
    LocalHttpServer server;
};

// Reduces the rows to their names in the order shown, so one comparison covers content, count and
// order.
QStringList names(const MCPBrowseModel &model)
{
    QStringList names;
    for (const MCPRegistryServer &server : model.results())
        names << server.name;
    return names;
}

TEST(MCPBrowseModelTest, lists_then_searches_once_per_pause_and_keeps_rows_on_failure)
{
    FakeRegistry registry;
    ASSERT_TRUE(registry.listen());
    MCPBrowseModel model(registry.server.url());
    model.appear();
    // The listing is not yet under way when appear returns.
    EXPECT_FALSE(model.isLoading());
    // Since loading is still false at this point, waiting for it to be false would end at once.
    // The row count is what proves that an answer came in.
    ASSERT_TRUE(waitUntil([&] { return model.results().size() == 2 && !model.isLoading(); }));
    EXPECT_EQ(registry.paths(), QList<QByteArray>{"/v0/servers?limit=30"});
    EXPECT_EQ(model.statusText(), QString());

    // Fast typing: one request for the text it rests on.
    for (const char *text : {"g", "gi", "git"})
        model.setQuery(QString::fromLatin1(text));
    ASSERT_TRUE(waitUntil([&] { return names(model) == QStringList{QStringLiteral("io.github/git")}; }));
    // The listing and one search. A search for each of the three texts would have made four.
    EXPECT_EQ(registry.paths().size(), 2);
    EXPECT_EQ(registry.paths().last(), QByteArray("/v0/servers?limit=30&search=git"));

    model.setQuery(QStringLiteral("down"));
    // The fake registry answers this search with status 500, which has to surface as an error text
    // and end the loading.
    ASSERT_TRUE(waitUntil([&] { return model.errorText().has_value(); }));
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(model.statusText(), QString::fromUtf8(MCPBrowseModel::ErrorText));
    // These rows are from the search before: a failed one replaces the status line and leaves the
    // list alone.
    EXPECT_EQ(names(model), QStringList{QStringLiteral("io.github/git")});

    // The next search clears the line as it starts, with the progress on.
    QList<std::pair<bool, bool>> states; // loading, failure line
    // Each state is recorded at the moment it is announced. Loading with the failure line gone
    // lasts only as long as the request, so a look at the model from outside could miss it.
    QObject::connect(&model, &MCPBrowseModel::changed, &model, [&] {
        states.append({model.isLoading(), model.errorText().has_value()});
    });
    model.setQuery(QStringLiteral("nothing"));
    // Both halves are needed. The model is not loading until the search starts, so the second half
    // alone could hold before anything had happened.
    ASSERT_TRUE(waitUntil([&] { return states.contains(std::pair{true, false}) && !model.isLoading(); }));
    EXPECT_FALSE(model.errorText().has_value());
    EXPECT_EQ(model.statusText(), QStringLiteral("No servers found for \"nothing\"."));

    // Blanks search for nothing, and the line shows them as typed.
    model.setQuery(QStringLiteral("  "));
    // The search before left no rows, so two rows can only mean that the full listing was fetched
    // again.
    ASSERT_TRUE(waitUntil([&] { return !model.isLoading() && model.results().size() == 2; }));
    EXPECT_EQ(registry.paths().last(), QByteArray("/v0/servers?limit=30"));
    EXPECT_EQ(model.statusText(), QString());
}

TEST(MCPBrowseModelTest, a_query_supersedes_the_opening_listing_and_a_closed_page_ignores_answers)
{
    FakeRegistry registry;
    ASSERT_TRUE(registry.listen());
    // Has to be set before appear, because the responder reads it when the listing request
    // arrives.
    FakeRegistry::hangListing = true;
    // Held by pointer so that the test can destroy the model while the registry is still running.
    auto model = std::make_unique<MCPBrowseModel>(registry.server.url());
    model->appear();
    // Waits until the listing has reached the server. Typing any earlier would test a listing that
    // was never sent, not one that is replaced while open.
    ASSERT_TRUE(waitUntil([&] { return registry.paths().size() == 1; }));
    EXPECT_TRUE(model->isLoading());
    model->setQuery(QStringLiteral("git"));
    // The listing is still left open, so the row checked next can only come from the search.
    ASSERT_TRUE(waitUntil([&] { return !model->isLoading(); }));
    EXPECT_EQ(names(*model), QStringList{QStringLiteral("io.github/git")});

    // The page goes while its search waits for an answer that never comes.
    model->setQuery(QStringLiteral("slow"));
    // The listing, the search for "git" and now the one for "slow" have arrived, so the model is
    // destroyed with a request under way.
    ASSERT_TRUE(waitUntil([&] { return registry.paths().size() == 3; }));
    model.reset();
    FakeRegistry::hangListing = false;
    // Gives events still queued by the destroyed model's request a chance to run. Getting past
    // this line without a crash is the check.
    QCoreApplication::processEvents();
    SUCCEED();
}

TEST(MCPBrowseModelTest, a_warned_row_waits_for_continue_and_nothing_else_opens_the_editor)
{
    MCPBrowseModel model(QUrl(QStringLiteral("http://127.0.0.1:9")));
    const MCPRegistryServer secure
        = registryServer(R"({"name":"a/secure","remotes":[{"type":"sse","url":"https://a.example"}]})");
    const MCPRegistryServer plain
        = registryServer(R"({"name":"a/plain","remotes":[{"type":"sse","url":"http://a.example"}]})");

    // An entry without warnings skips the pending step and goes straight to the editor.
    model.select(secure);
    EXPECT_FALSE(model.pendingServer().has_value());
    ASSERT_TRUE(model.editing().has_value());
    EXPECT_EQ(model.editing()->url, QStringLiteral("https://a.example"));
    // The model keeps the config until it is told that the editor has closed.
    model.editorClosed();
    EXPECT_FALSE(model.editing().has_value());

    model.select(plain);
    // The whole entry is kept while the warning shows, as continuing builds the config from it.
    EXPECT_EQ(model.pendingServer(), std::optional(plain));
    EXPECT_FALSE(model.editing().has_value());
    model.cancelPending();
    EXPECT_FALSE(model.pendingServer().has_value());
    EXPECT_FALSE(model.editing().has_value());

    // Cancelling leaves no trace, so the same row can be chosen again.
    model.select(plain);
    model.continuePending();
    EXPECT_FALSE(model.pendingServer().has_value());
    ASSERT_TRUE(model.editing().has_value());
    EXPECT_EQ(model.editing()->url, QStringLiteral("http://a.example"));
    // The entry has no title, so the alias comes from the name "a/plain", with the slash turned
    // into a dash.
    EXPECT_EQ(model.editing()->alias, QStringLiteral("a-plain"));
}

} // namespace
