// The fake agent runtime speaks the real pipe protocol; later tests rely on it.
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"

#include <QProcess>
#include <gtest/gtest.h>

using vantle::test::FakeRuntime;

namespace {

QByteArray frame(const QByteArray &body)
{
    return QByteArray::number(body.size()) + '\n' + body;
}

// Reads one frame from the child, waiting for bytes as they come.
QByteArray readFrame(QProcess &child)
{
    QByteArray header;
    while (!header.endsWith('\n')) {
        if (child.bytesAvailable() == 0 && !child.waitForReadyRead(10000))
            return "<timeout>";
        header += child.read(1);
    }
    const int count = header.trimmed().toInt();
    QByteArray body;
    while (body.size() < count) {
        if (child.bytesAvailable() == 0 && !child.waitForReadyRead(10000))
            return "<timeout>";
        body += child.read(count - body.size());
    }
    return body;
}

class FakeRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        child.setProgram(QStringLiteral("python3"));
        child.setArguments({FakeRuntime::entryScript()});
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start();
        ASSERT_TRUE(child.waitForStarted());
    }
    void TearDown() override
    {
        child.closeWriteChannel();
        child.waitForFinished(5000);
    }

    FakeRuntime runtime;
    QProcess child;
};

TEST_F(FakeRuntimeTest, greets_then_answers_each_request_with_one_frame)
{
    EXPECT_EQ(readFrame(child), "__READY__");

    child.write(frame("print('hé')\nprint(1 + 2)"));
    EXPECT_EQ(readFrame(child), QStringLiteral("hé\n3\n").toUtf8());

    child.write(frame("x = 41"));
    EXPECT_EQ(readFrame(child), "");
    child.write(frame("print(x + 1)"));
    EXPECT_EQ(readFrame(child), "42\n") << "state persists between requests";
}

TEST_F(FakeRuntimeTest, records_calls_and_prints_scripted_answers)
{
    runtime.setAnswer(QStringLiteral("agent_ios.send"),
                      QJsonArray{QStringLiteral("first reply"), QStringLiteral("second reply")});
    ASSERT_EQ(readFrame(child), "__READY__");

    child.write(frame("import agent_ios\nagent_ios.send(\"aGk=\")"));
    EXPECT_EQ(readFrame(child), "first reply\n");
    child.write(frame("import agent_ios\nagent_ios.send(\"eW8=\")"));
    EXPECT_EQ(readFrame(child), "second reply\n");

    const auto calls = runtime.calls(QStringLiteral("agent_ios"), QStringLiteral("send"));
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].value(QStringLiteral("args")).toArray().first().toString(), QStringLiteral("aGk="));
    EXPECT_EQ(calls[1].value(QStringLiteral("args")).toArray().first().toString(), QStringLiteral("eW8="));
    EXPECT_EQ(runtime.starts(), 1);
}

TEST_F(FakeRuntimeTest, reports_a_raised_error_in_the_reply)
{
    ASSERT_EQ(readFrame(child), "__READY__");
    child.write(frame("raise ValueError('boom')"));
    const QByteArray reply = readFrame(child);
    EXPECT_TRUE(reply.startsWith("Traceback")) << reply.toStdString();
    EXPECT_TRUE(reply.contains("ValueError: boom"));
}

} // namespace
