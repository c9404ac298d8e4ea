#include "core/ReplySizeCap.h"

#include "support/LocalHttpServer.h"
#include "support/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

#include <memory>

using vantle::test::LocalHttpServer;
using vantle::test::waitUntil;

namespace {

constexpr qint64 Cap = 256 * 1024;

class ReplySizeCapTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.listen()); }

    // One capped GET, waited for until it finished.
    std::unique_ptr<QNetworkReply> fetch(const LocalHttpServer::Reply &reply)
    {
        server.setReply(reply);
        std::unique_ptr<QNetworkReply> answer(network.get(QNetworkRequest(server.url())));
        ReplySizeCap::apply(answer.get(), Cap);
        EXPECT_TRUE(waitUntil([&] { return answer->isFinished(); }));
        return answer;
    }

    LocalHttpServer server;
    QNetworkAccessManager network;
};

TEST_F(ReplySizeCapTest, an_endless_body_is_cut_off_just_past_the_cap)
{
    const std::unique_ptr<QNetworkReply> reply = fetch({.body = "{\"models\": ", .endless = true});
    EXPECT_TRUE(ReplySizeCap::wasExceeded(reply.get()));
    EXPECT_EQ(reply->error(), QNetworkReply::OperationCanceledError);
    // Ended as soon as it held more than the cap: what the server sent is
    // the cap and what the connection buffers on the way, not a hundred
    // megabytes taken in between two progress reports.
    // The client stopped reading by itself: an uncapped one reads on until
    // the server gives up. (How far the server got before it heard of the
    // stop depends on the machine's load, so that is all this says.)
    EXPECT_LT(server.endlessBytesSent(), LocalHttpServer::EndlessBound);
    EXPECT_EQ(ReplySizeCap::body(reply.get()), QByteArray());
}

TEST_F(ReplySizeCapTest, a_body_of_exactly_the_cap_is_read_whole_with_or_without_its_length)
{
    const QByteArray body(Cap, 'x');
    for (const bool withoutLength : {false, true}) {
        const std::unique_ptr<QNetworkReply> reply = fetch({.body = body, .withoutLength = withoutLength});
        EXPECT_FALSE(ReplySizeCap::wasExceeded(reply.get())) << withoutLength;
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << withoutLength;
        EXPECT_EQ(ReplySizeCap::body(reply.get()), body) << withoutLength;
    }
}

TEST_F(ReplySizeCapTest, one_byte_past_the_cap_is_refused_announced_or_not)
{
    for (const bool withoutLength : {false, true}) {
        const std::unique_ptr<QNetworkReply> reply
            = fetch({.body = QByteArray(Cap + 1, 'x'), .withoutLength = withoutLength});
        EXPECT_TRUE(ReplySizeCap::wasExceeded(reply.get())) << withoutLength;
        EXPECT_NE(reply->error(), QNetworkReply::NoError) << withoutLength;
    }
}

TEST_F(ReplySizeCapTest, the_message_names_the_cap)
{
    EXPECT_EQ(ReplySizeCap::sizeText(2 * 1024 * 1024), QStringLiteral("2 MB"));
    EXPECT_EQ(ReplySizeCap::sizeText(64 * 1024), QStringLiteral("64 KB"));
    EXPECT_EQ(ReplySizeCap::sizeText(1500), QStringLiteral("1500 bytes"));
    EXPECT_EQ(ReplySizeCap::exceededText(QStringLiteral("The price file"), 1024 * 1024),
              QStringLiteral("The price file is larger than 1 MB; it was not read."));
}

} // namespace
