/*
 * Checks the facts behind the About page: the version text, the system's description, the hardware
 * model read from a file, and the companion derived from stored settings. The companion test walks
 * through no connection, a direct tunnel and a relay session in that order, disconnecting in
 * between, because all of them share the same settings and secrets. The fixture clears these after
 * each test.
 */
#include "config/RelaySession.h"
#include "diagnostics/AboutInfo.h"
#include "diagnostics/CrashReporter.h"
#include "diagnostics/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantle::test {
namespace {

void setDefault(const char *key, const QVariant &value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

class AboutInfoTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        clearRelaySession();
        disconnectRemote();
    }
};

TEST_F(AboutInfoTest, a_missing_version_part_reads_a_question_mark)
{
    // Each part is replaced on its own, so a version without a build number keeps the version.
    EXPECT_EQ(CrashReporter::appBuildString(QStringLiteral("1.4"), QStringLiteral("77")), QStringLiteral("1.4 (77)"));
    EXPECT_EQ(CrashReporter::appBuildString(QStringLiteral("1.4"), QString()), QStringLiteral("1.4 (?)"));
    EXPECT_EQ(CrashReporter::appBuildString(QString(), QString()), QStringLiteral("? (?)"));
    // The expected values are asked of the running system, so the test holds on any machine.
    const AboutInfo info = AboutInfo::current();
    EXPECT_EQ(info.appVersion, CrashReporter::appBuildString());
    EXPECT_EQ(info.bundleID, QStringLiteral("com.quorin.vantleagent.mac"));
    EXPECT_EQ(info.osLabel, QSysInfo::prettyProductName());
    EXPECT_EQ(info.osVersion, QStringLiteral("kernel ") + QSysInfo::kernelVersion());
    EXPECT_EQ(info.deviceName, QSysInfo::machineHostName());
}

TEST_F(AboutInfoTest, the_model_is_the_firmware_product_name_or_empty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("product_name"));
    // The length of 8 keeps the zero byte and the text after it; without it QByteArray would stop
    // at "Box" and the case would prove nothing. The byte 0xff is not valid UTF-8 and becomes the
    // replacement character U+FFFD.
    const QList<std::pair<QByteArray, QString>> cases{
        {"ThinkPad X1 Carbon\n", "ThinkPad X1 Carbon"},
        {QByteArray("Box\0tail", 8), "Box"},
        {"Bad \xff byte\n", QStringLiteral("Bad \ufffd byte")},
        {"", ""},
    };
    for (const auto &[bytes, expected] : cases) {
        // Opening for writing empties the file, so no bytes of the previous case remain, and
        // closing it flushes the new ones before the model is read by path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        EXPECT_EQ(SystemInfo::hardwareModel(path), expected);
    }
    // Qt treats a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(SystemInfo::hardwareModel(dir.filePath(QStringLiteral("absent"))), QString());
}

TEST_F(AboutInfoTest, the_companion_section_follows_the_connection_settings)
{
    EXPECT_EQ(AboutInfo::companion(), std::nullopt);

    setDefault(RelayKeys::RemoteUrl, QStringLiteral("https://tunnel.example"));
    writeSecret(QStringLiteral("tok"), QString::fromLatin1(RelayKeys::RemoteToken));
    ASSERT_TRUE(AboutInfo::companion());
    EXPECT_EQ(AboutInfo::companion()->host, QStringLiteral("—"));
    EXPECT_EQ(AboutInfo::companion()->transport, QStringLiteral("Direct"));
    // A stored name replaces the dash even for a direct tunnel.
    setDefault(RelayKeys::HostName, QStringLiteral("left-over laptop"));
    EXPECT_EQ(AboutInfo::companion()->host, QStringLiteral("left-over laptop"));
    disconnectRemote();

    ASSERT_TRUE(saveRelaySession(QStringLiteral("https://relay.example"), QStringLiteral("me@example.com"),
                                 QStringLiteral("relay-token")));
    // The relay has a host id but no name of its own, and the dash below shows that the tunnel's
    // earlier name does not carry over.
    setDefault(RelayKeys::HostId, QStringLiteral("H1"));
    ASSERT_TRUE(AboutInfo::companion());
    EXPECT_EQ(AboutInfo::companion()->host, QStringLiteral("—"));
    EXPECT_EQ(AboutInfo::companion()->transport, QStringLiteral("Relay"));
}

} // namespace
} // namespace vantle::test
