/*
 * Checks how a registry search is addressed, sent and read back. Address building and decoding are
 * called directly with literals, while searchOnce sends a real request to a loopback server and
 * passes the finished reply to MCPRegistry::result. Both decode and result give a Result that
 * either holds servers or carries an error, so the tests ask ok() before they touch the servers.
 * The limit of 30 is passed when asking and again when reading.
 */
#include "mcp/MCPRegistry.h"
#include "support/LocalHttpServer.h"
#include "support/QtPrinters.h"
#include "support/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include <memory>

namespace {

using vantle::test::LocalHttpServer;
using vantle::test::waitUntil;

// Runs one search to its end and returns what was read from it. The reply is declared after the
// network manager and so is destroyed before it. In the other order the manager would delete its
// own reply first and the pointer would delete it again.
MCPRegistry::Result searchOnce(LocalHttpServer &server, const QString &query)
{
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(MCPRegistry::search(network, server.url(), query, 30));
    EXPECT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    return MCPRegistry::result(reply.get(), 30);
}

TEST(MCPRegistryTest, builds_the_listing_and_search_addresses)
{
    const QUrl base(QStringLiteral("https://registry.example"));
    // The query is trimmed, and one that is blank leaves the search parameter out altogether. The
    // characters with a meaning of their own in a query string have to be encoded: a bare & would
    // start a new parameter, and a bare + is read as a blank by many servers.
    const struct
    {
        const char *query;
        const char *url;
    } cases[] = {
        {"", "https://registry.example/v0/servers?limit=30"},
        {"   ", "https://registry.example/v0/servers?limit=30"},
        {" git ", "https://registry.example/v0/servers?limit=30&search=git"},
        {"a&b+c d", "https://registry.example/v0/servers?limit=30&search=a%26b%2Bc%20d"},
    };
    // FullyEncoded keeps the percent signs in the text. The default form may decode some of them
    // and hide a missing escape.
    for (const auto &c : cases)
        EXPECT_EQ(MCPRegistry::searchURL(base, QString::fromUtf8(c.query), 30).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.url))
            << c.query;
    // A base without scheme and host gives an invalid address, not a relative one.
    EXPECT_FALSE(MCPRegistry::searchURL(QUrl(QStringLiteral("not a url")), QString(), 30).isValid());
    EXPECT_EQ(MCPRegistry::baseURL(), QUrl(QStringLiteral("https://registry.modelcontextprotocol.io")));
}

TEST(MCPRegistryTest, decodes_servers_with_their_official_status)
{
    // The status is taken from the official block in _meta, even where the server carries a
    // registryStatus of its own. The second entry has _meta but no official block, and it repeats
    // the first one's name, yet it is kept as a row. Members the decoder doesn't know, such as
    // "unknown" and the metadata, are passed over.
    const MCPRegistry::Result result = MCPRegistry::decode(R"({"servers":[
        {"server":{"name":"io.github/a","title":"A","registryStatus":"own","unknown":1,
                   "remotes":[{"type":"streamable-http","url":"https://a.example/mcp"}],
                   "packages":[{"registryType":"npm","identifier":"@a/mcp","runtimeHint":null,
                                "environmentVariables":[{"name":"A_KEY","isSecret":true}]}],
                   "repository":{"url":"https://github.com/a/a","source":"github"}},
         "_meta":{"io.modelcontextprotocol.registry/official":{"status":"deprecated"}}},
        {"server":{"name":"io.github/a","registryStatus":"own"},"_meta":{"other":{}}},
        {"server":{"name":"b","title":""},"_meta":{"io.modelcontextprotocol.registry/official":{"status":"active"}}}
      ],"metadata":{"nextCursor":"x"}})",
                                                           30);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    ASSERT_EQ(result.servers.size(), 3);
    const MCPRegistryServer &a = result.servers.at(0);
    EXPECT_EQ(a.displayName(), QStringLiteral("A"));
    EXPECT_EQ(a.registryStatus, QStringLiteral("deprecated"));
    EXPECT_EQ(a.remotes->at(0).url, QStringLiteral("https://a.example/mcp"));
    // For an optional member null means absent. For a required one, such as a remote's url, null
    // fails the response.
    EXPECT_FALSE(a.packages->at(0).runtimeHint.has_value());
    EXPECT_EQ(a.packages->at(0).environmentVariables->at(0).name, QStringLiteral("A_KEY"));
    EXPECT_EQ(a.repository->url, QStringLiteral("https://github.com/a/a"));
    // The server's own registryStatus never shows through.
    EXPECT_FALSE(result.servers.at(1).registryStatus.has_value());
    EXPECT_EQ(result.servers.at(2).registryStatus, QStringLiteral("active"));
    // The empty title gives way to the name.
    EXPECT_EQ(result.servers.at(2).displayName(), QStringLiteral("b"));

    // An empty list is a good answer with no hits, not an error.
    EXPECT_TRUE(MCPRegistry::decode(R"({"servers":[]})", 30).ok());
}

TEST(MCPRegistryTest, a_missing_or_wrong_typed_member_fails_the_whole_response)
{
    // A wrong type fails even where the value would not be used, as with the server's own
    // registryStatus. One bad entry takes the good one beside it down too, so a caller gets either
    // the complete list or an error.
    const char *bodies[] = {
        R"({"servers":[{"server":{"title":"no name"}}]})",
        R"({"servers":[{"server":{"name":"a","remotes":[{"type":"http"}]}}]})",
        R"({"servers":[{"server":{"name":"a","remotes":[{"type":"http","url":null}]}}]})",
        R"({"servers":[{"server":{"name":"a","title":5}}]})",
        R"({"servers":[{"server":{"name":"a","packages":[{"registryType":"npm","identifier":"x","runtimeHint":3}]}}]})",
        R"({"servers":[{"server":{"name":"a","registryStatus":true}}]})",
        R"({"servers":[{"server":{"name":"a"},"_meta":{"io.modelcontextprotocol.registry/official":{"status":1}}}]})",
        R"({"servers":[{"server":{"name":"ok"}},{"nothing":1}]})",
        R"({"items":[]})",
        R"(not json)",
    };
    for (const char *body : bodies)
        EXPECT_FALSE(MCPRegistry::decode(body, 30).ok()) << body;
}

TEST(MCPRegistryTest, asks_the_registry_once_per_search_and_fails_outside_2xx)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    // The name appears twice on purpose: both rows are expected back, with no merging of
    // duplicates.
    server.setReply({200, R"({"servers":[{"server":{"name":"one"}},{"server":{"name":"one"}}]})"});

    const MCPRegistry::Result listed = searchOnce(server, QStringLiteral(" git "));
    ASSERT_TRUE(listed.ok()) << listed.error.toStdString();
    EXPECT_EQ(listed.servers.size(), 2);
    // Checked before the requests are indexed. It also shows that the search isn't sent a second
    // time.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().at(0).method, QByteArray("GET"));
    EXPECT_EQ(server.requests().at(0).path, QByteArray("/v0/servers?limit=30&search=git"));

    for (const int status : {404, 500}) {
        // The body would decode without trouble, so the status alone has to make the search fail.
        server.setReply({status, R"({"servers":[]})"});
        EXPECT_FALSE(searchOnce(server, QString()).ok()) << status;
    }
}

// A search answer past the cap is ended and said to be too large, whether
// the server announces its length or not; one just within it is read.
TEST(MCPRegistryTest, an_answer_past_the_size_cap_is_ended_and_reported)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listen());
    const QByteArray json = R"({"servers":[{"server":{"name":"one"}}]})";
    // Blanks after the closing brace are allowed in JSON, so the padding changes only the size.
    // This body is exactly MaxAnswerBytes long and the next one is a single byte longer.
    const QByteArray within = json + QByteArray(MCPRegistry::MaxAnswerBytes - json.size(), ' ');
    const QByteArray past = within + ' ';
    // With an announced length the excess can be known from the headers. Without one it shows only
    // as the bytes are counted.
    for (const bool withoutLength : {false, true}) {
        LocalHttpServer::Reply reply{200, past};
        reply.withoutLength = withoutLength;
        server.setReply(reply);
        const MCPRegistry::Result tooLarge = searchOnce(server, QString());
        EXPECT_FALSE(tooLarge.ok());
        // The exact text matters, because ending the transfer early is a network error in itself
        // and could hide the real reason.
        EXPECT_EQ(tooLarge.error, u"the registry's answer is larger than 4 MB"_qs) << withoutLength;

        // Only the body changes, so the answer at the cap is announced in the same way as the one
        // past it.
        reply.body = within;
        server.setReply(reply);
        const MCPRegistry::Result read = searchOnce(server, QString());
        EXPECT_TRUE(read.ok()) << read.error.toStdString();
        EXPECT_EQ(read.servers.size(), 1);
    }
}

} // namespace
