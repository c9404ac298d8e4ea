/*
 * Checks what the console learns from and says about a laptop: a ping that remembers the laptop's
 * workspace folder, and the text that sums up a file transfer. The ping test sends real HTTP
 * requests through a small client of its own to a server on the same thread, then reads the stored
 * folder back from the user defaults. That stored value carries over from step to step, so the
 * empty reply has to come before a folder is learned and the failing replies after. The summary
 * test compares text only and needs no server.
 */
#include "config/RelaySession.h"
#include "console/LaptopCommandClient.h"
#include "console/RemoteResults.h"
#include "platform/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/Wait.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {
namespace {

// The direct way to a laptop companion, as its command client speaks it:
// `method` to the companion's address + "/" + the operation, with its token.
class DirectCompanion : public LaptopCommandClient
{
public:
    DirectCompanion(QUrl base, QByteArray token)
        : m_base(std::move(base))
        , m_token(std::move(token))
    {
    }

    QCoro::Task<Reply> call(QString operation, QJsonObject arguments, QByteArray method) override
    {
        QNetworkRequest request(QUrl(m_base.toString() + u'/' + operation));
        request.setRawHeader("Authorization", "Bearer " + m_token);
        // A ping goes out without a body, whatever arguments it was given; other operations send
        // theirs as JSON.
        const QByteArray body = operation == u"ping" ? QByteArray() : QJsonDocument(arguments).toJson();
        std::unique_ptr<QNetworkReply> reply(m_network.sendCustomRequest(request, method, body));
        co_await qCoro(reply.get(), &QNetworkReply::finished);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Qt also reports 4xx and 5xx answers as errors, so the error alone doesn't mean the
        // laptop was out of reach. Status 0 does: no HTTP answer came. A 500 passes this line and
        // becomes "remote error 500" below.
        if (reply->error() != QNetworkReply::NoError && status == 0)
            co_return Reply{std::nullopt, reply->errorString()};
        const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
        if (status < 200 || status > 299)
            co_return Reply{std::nullopt, u"remote error "_qs + QString::number(status)};
        // Text that isn't JSON parses to a null document, so it ends here together with arrays.
        if (!document.isObject())
            co_return Reply{std::nullopt, u"unexpected response from remote"_qs};
        co_return Reply{document.object(), {}};
    }

private:
    QUrl m_base;
    QByteArray m_token;
    QNetworkAccessManager m_network;
};

// Runs the probe to its end; the companion answers meanwhile on this thread.
std::optional<QString> ping(LaptopCommandClient &client)
{
    // waitFor runs an event loop until the task is done, which is what lets a server on this same
    // thread answer.
    return QCoro::waitFor(RemoteResults::pingRemoteHost(client));
}

QVariant storedWorkspace()
{
    return UserDefaults::standard().value(QString::fromLatin1(RelayKeys::RemoteWorkspace));
}

TEST(RemoteResultsTest, ping_stores_the_reported_workspace_and_falls_back_to_it)
{
    LocalHttpServer companion;
    ASSERT_TRUE(companion.listen());
    DirectCompanion client(companion.url(), "tok");

    // Nothing learned yet and nothing usable in the reply.
    companion.setReply({200, R"({"ok": true, "workspace": ""})"});
    // An empty workspace string counts as none: no result, and nothing is stored.
    EXPECT_EQ(ping(client), std::nullopt);
    EXPECT_FALSE(storedWorkspace().isValid());

    companion.setReply({200, R"({"host": "laptop", "workspace": "/Users/me/ws"})"});
    EXPECT_EQ(ping(client), u"/Users/me/ws"_qs);
    EXPECT_EQ(storedWorkspace().toString(), u"/Users/me/ws"_qs);
    ASSERT_FALSE(companion.requests().isEmpty());
    EXPECT_EQ(companion.requests().last().method, QByteArray("GET"));
    EXPECT_EQ(companion.requests().last().path, QByteArray("/ping"));

    // Error replies, odd replies and a companion that is gone all give the stored folder.
    for (const LocalHttpServer::Reply &reply :
         {LocalHttpServer::Reply{500, R"({"error": "boom"})"}, LocalHttpServer::Reply{200, "not json"},
          LocalHttpServer::Reply{200, R"({"workspace": 7})"}}) {
        // The three replies fail at different points: 500 on its status, "not json" on parsing,
        // and the number 7 as an object whose workspace isn't a string.
        companion.setReply(reply);
        EXPECT_EQ(ping(client), u"/Users/me/ws"_qs) << reply.body.toStdString();
    }
    QUrl gone;
    {
        // The inner scope ends the server before its address is used, so the last ping meets a
        // port nobody listens on.
        LocalHttpServer stopped;
        ASSERT_TRUE(stopped.listen());
        gone = stopped.url();
    }
    DirectCompanion unreachable(gone, "tok");
    EXPECT_EQ(ping(unreachable), u"/Users/me/ws"_qs);
}

TEST(RemoteResultsTest, transfer_summaries)
{
    // The trailing slash of the folder is dropped, so joined paths don't get a double one.
    EXPECT_EQ(
        RemoteResults::remotePullSummary(true, u"laptop"_qs, u"/Users/me/ws/"_qs, {u"a.txt"_qs, u"src/b.py"_qs}, {}),
        u"Synced ↑ to laptop\nRemote folder: /Users/me/ws\n\n2 file(s):\n"
        "  a.txt  →  /Users/me/ws/a.txt\n  src/b.py  →  /Users/me/ws/src/b.py"_qs);
    // Without a known workspace the heading and the paths use two different placeholders.
    EXPECT_EQ(
        RemoteResults::remotePullSummary(false, u"mac"_qs, std::nullopt, {u"a.txt"_qs}, {{u"b"_qs, u"denied"_qs}}),
        u"Pulled ↓ from mac\nRemote folder: (remote workspace)\n\n1 file(s):\n  <remote>/a.txt  ←  a.txt\n\n"
        "⚠️ Failed (1):\n  b — denied"_qs);
    EXPECT_EQ(RemoteResults::remotePullSummary(true, u"l"_qs, u"/w"_qs, {}, {}),
              u"Synced ↑ to l\nRemote folder: /w\n\n0 file(s):"_qs);

    QStringList files;
    for (int i = 0; i < 305; ++i)
        files.append(u"f"_qs + QString::number(i));
    QList<QPair<QString, QString>> failures;
    for (int i = 0; i < 10; ++i)
        failures.append({u"x"_qs + QString::number(i), u"err"_qs});
    const QStringList lines = RemoteResults::remotePullSummary(true, u"l"_qs, u"/w"_qs, files, failures).split(u'\n');
    EXPECT_EQ(lines.at(3), u"305 file(s):"_qs);
    EXPECT_EQ(lines.at(303), u"  f299  →  /w/f299"_qs);
    EXPECT_EQ(lines.at(304), u"  … and 5 more"_qs);
    EXPECT_EQ(lines.at(305), QString());
    EXPECT_EQ(lines.at(306), u"⚠️ Failed (10):"_qs);
    EXPECT_EQ(lines.at(314), u"  x7 — err"_qs);
    EXPECT_EQ(lines.at(315), u"  … and 2 more"_qs);
    EXPECT_EQ(lines.size(), 316);
}

} // namespace
} // namespace vantle::test
