// A misbehaving runtime: random and truncated headers and bodies, at start-up
// and in replies. Every round must end, with a clear failure text, and the
// next call must get a fresh child.
#include "BridgeTestSupport.h"

#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <QRegularExpression>

using vantle::test::BridgeTest;

namespace {

QByteArray randomBytes(QRandomGenerator &random, int count, const QByteArray &alphabet = {})
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes.append(alphabet.isEmpty() ? char(random.bounded(256))
                                        : alphabet.at(random.bounded(int(alphabet.size()))));
    }
    return bytes;
}

// Header text the bridge would accept as a count.
bool readsAsCount(const QByteArray &header)
{
    static const QRegularExpression count(QStringLiteral("^[ \\t]*[+-]?[0-9]+[ \\t]*$"));
    return header.size() <= PythonBridge::MaxHeaderBytes && count.match(QString::fromLatin1(header)).hasMatch();
}

// A header line that must be refused: random bytes that do not read as a count.
QByteArray garbageHeader(QRandomGenerator &random)
{
    static const QByteArray alphabet("0123456789 \t+-\r\0xe.,\xff\x80"
                                     "abc",
                                     20);
    QByteArray header;
    do {
        header = randomBytes(random, 1 + random.bounded(60), alphabet);
        header.replace('\n', 'x');
    } while (readsAsCount(header) && header.toLongLong() >= 0);
    if (readsAsCount(header))
        header.prepend('x');
    return header;
}

} // namespace

TEST_F(BridgeTest, a_misbehaving_runtime_never_crashes_or_hangs_the_bridge)
{
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);

    qint64 expectedGeneration = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int kind = round % 6;
        QString reply;
        QStringList allowed;

        if (kind == 0) {
            // Start-up garbage, then the child exits.
            qputenv("VANTLE_FAKE_BOOT_RAW", randomBytes(random, random.bounded(80)).toBase64());
            qputenv("VANTLE_FAKE_BOOT_THEN", "exit");
            reply = bridge->run(QStringLiteral("print('ok')"));
            allowed = {QString::fromLatin1(PythonBridge::Unavailable)};
            ++expectedGeneration;
        } else if (kind == 1) {
            // A complete first frame that is not the greeting, then silence.
            const QByteArray body = randomBytes(random, random.bounded(40));
            qputenv("VANTLE_FAKE_BOOT_RAW", (QByteArray::number(body.size()) + '\n' + body).toBase64());
            qputenv("VANTLE_FAKE_BOOT_THEN", "hang");
            reply = bridge->run(QStringLiteral("print('ok')"));
            allowed = {QString::fromLatin1(PythonBridge::Unavailable)};
            ++expectedGeneration;
        } else {
            qunsetenv("VANTLE_FAKE_BOOT_RAW");
            qunsetenv("VANTLE_FAKE_BOOT_THEN");
            if (bridge->processId() == 0) {
                ASSERT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
                ++expectedGeneration;
            }
            QByteArray raw;
            const char *then = "exit";
            if (kind == 2) {
                // Truncated body, then the child exits.
                const int count = 1 + random.bounded(300);
                raw = QByteArray::number(count) + '\n' + randomBytes(random, random.bounded(count));
                allowed = {failure(PythonBridge::Exited)};
            } else if (kind == 3) {
                // A header cut off before its line feed.
                raw = randomBytes(random, random.bounded(12), "0123456789");
                allowed = {failure(PythonBridge::Exited)};
            } else {
                // A header that is not a count, with a random body; the child
                // then exits or never answers again.
                raw = garbageHeader(random) + '\n' + randomBytes(random, random.bounded(200));
                then = kind == 4 ? "hang" : "exit";
                allowed = {failure(PythonBridge::ProtocolError)};
            }
            reply = bridge->run(misbehaving(raw, then));
        }

        EXPECT_TRUE(allowed.contains(reply)) << reply.toStdString();
        EXPECT_EQ(bridge->processId(), 0) << "a misbehaving child is dropped";
    }

    qunsetenv("VANTLE_FAKE_BOOT_RAW");
    qunsetenv("VANTLE_FAKE_BOOT_THEN");
    EXPECT_EQ(bridge->run(QStringLiteral("print('ok')")), QStringLiteral("ok\n"));
    EXPECT_EQ(bridge->generation(), expectedGeneration + 1);
}
