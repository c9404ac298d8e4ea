#include "chrome/SettingsForm.h"
#include "config/RelaySession.h"
#include "diagnostics-screen/AboutView.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

AboutInfo sample()
{
    return {QStringLiteral("1.4 (?)"), QStringLiteral("com.quorin.vantleagent.mac"), QStringLiteral("Debian GNU/Linux 12"),
            QStringLiteral("kernel 6.1.0-18-amd64 ") + QString(200, u'x'), QStringLiteral("<b>host</b>"), QString()};
}

QStringList headers(const AboutView &view)
{
    QStringList shown;
    for (SettingsGroup *section : view.form()->sections())
        shown.append(view.form()->headerOf(section)->text());
    return shown;
}

class AboutViewTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        clearRelaySession();
        disconnectRemote();
    }
};

TEST_F(AboutViewTest, three_sections_without_a_laptop_and_four_with_one)
{
    const AboutView alone(sample());
    EXPECT_EQ(headers(alone), (QStringList{"VantleAgent", "This Device", "About"}));
    EXPECT_EQ(alone.value(QStringLiteral("Version")), QStringLiteral("1.4 (?)"));
    EXPECT_EQ(alone.value(QStringLiteral("Debian GNU/Linux 12")).left(21), QStringLiteral("kernel 6.1.0-18-amd64"));
    EXPECT_EQ(alone.value(QStringLiteral("Website")), QString::fromLatin1(AboutInfo::Website));

    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), QStringLiteral("https://t.example"));
    writeSecret(QStringLiteral("tok"), QString::fromLatin1(RelayKeys::RemoteToken));
    const AboutView connected(sample());
    EXPECT_EQ(headers(connected), (QStringList{"VantleAgent", "This Device", "Connected Companion", "About"}));
    EXPECT_EQ(connected.value(QStringLiteral("Host")), QStringLiteral("—"));
    EXPECT_EQ(connected.value(QStringLiteral("Transport")), QStringLiteral("Direct"));
}

TEST_F(AboutViewTest, values_are_plain_text_on_one_line_shrunk_then_cut)
{
    AboutView view(sample());
    view.resize(520, 700);
    view.show();
    QApplication::processEvents();
    const QWidget *row = view.findChild<QWidget *>(QStringLiteral("info:Debian GNU/Linux 12"));
    ASSERT_NE(row, nullptr);
    const auto *value = row->findChild<QLabel *>(QStringLiteral("value"));
    EXPECT_TRUE(value->text().endsWith(QStringLiteral("…")));
    EXPECT_FALSE(value->text().contains(u'\n'));
    EXPECT_LE(value->font().pointSizeF(), value->parentWidget()->font().pointSizeF());
    const auto *name = view.findChild<QWidget *>(QStringLiteral("info:Name"))->findChild<QLabel *>("value");
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>host</b>"));
    EXPECT_EQ(name->toolTip(), QStringLiteral("<p>&lt;b&gt;host&lt;/b&gt;</p>"));
    EXPECT_EQ(view.value(QStringLiteral("Name")), QStringLiteral("<b>host</b>"));
}

} // namespace
