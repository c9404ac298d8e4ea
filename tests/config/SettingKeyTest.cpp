/*
 * Checks typed setting keys against the shared defaults: what a key reads with nothing stored,
 * after a write and after a removal, and which stored values a bool key takes as true. Raw writes
 * and reads under the same key names serve as the counterpart to the typed calls. The keys are
 * constants shared by both tests, so the fixture removes their values after each one.
 */
#include "config/Setting.h"

#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

constexpr SettingKey<QString> textRow{"test.row.text", "fallback"};
constexpr SettingKey<bool> flagRow{"test.row.flag", true};
constexpr SettingKey<double> numberRow{"test.row.number", 2.5};
constexpr SettingKey<QVariant> anyRow{"test.row.any"};

void storeUnderRow(const char *key, const QVariant &value)
{
    UserDefaults::standard().setValue(QString::fromLatin1(key), value);
}

class SettingKeyTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const char *key : {textRow.key(), flagRow.key(), numberRow.key(), anyRow.key()})
            UserDefaults::standard().remove(QString::fromLatin1(key));
    }
};

TEST_F(SettingKeyTest, reads_the_stored_value_or_its_fallback_at_every_call)
{
    EXPECT_EQ(textRow.stored(), std::nullopt);
    EXPECT_EQ(textRow.value(), u"fallback"_qs);
    EXPECT_TRUE(flagRow.value());
    EXPECT_EQ(numberRow.value(), 2.5);

    storeUnderRow(textRow.key(), u" stored "_qs);
    EXPECT_EQ(textRow.value(), u" stored "_qs) << "text reads as stored, untrimmed";
    textRow.write(QString());
    EXPECT_EQ(textRow.stored(), QString()) << "an empty text is a stored value";
    textRow.remove();
    EXPECT_EQ(textRow.value(), u"fallback"_qs);

    numberRow.write(7.25);
    EXPECT_EQ(numberRow.value(), 7.25);
    EXPECT_EQ(UserDefaults::standard().value(QString::fromLatin1(numberRow.key())).toDouble(), 7.25);

    EXPECT_EQ(anyRow.stored(), std::nullopt);
    const QVariantMap map{{u"a"_qs, QByteArray("blob")}};
    anyRow.write(map);
    // After reopening, the reads come from the saved form, so the map and the byte array inside it
    // must survive being written out and parsed again.
    UserDefaults::reopenAllForTesting();
    ASSERT_TRUE(anyRow.stored());
    EXPECT_EQ(anyRow.stored()->typeId(), QMetaType::QVariantMap) << "any value comes back as it was stored";
    EXPECT_EQ(anyRow.stored()->toMap(), map);
}

TEST_F(SettingKeyTest, a_flag_reads_as_the_defaults_read_one)
{
    // Text is matched without regard to case or surrounding spaces, so "YES" and " 1 " read as
    // true. Any text here that is not a yes reads as false, even "on", and does not bring back the
    // key's fallback of true.
    const struct
    {
        QVariant stored;
        bool read;
    } rows[] = {
        {true, true},         {false, false},    {u"true"_qs, true}, {u"YES"_qs, true}, {u" 1 "_qs, true},
        {u"false"_qs, false}, {u"no"_qs, false}, {u"on"_qs, false},  {u"0"_qs, false},  {QString(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        storeUnderRow(flagRow.key(), row.stored);
        EXPECT_EQ(flagRow.value(), row.read);
    }
}

} // namespace
