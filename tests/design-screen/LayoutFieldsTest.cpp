/*
 * Checks how LayoutFields turns text typed into size and position fields into JSON props and back.
 * A size must be a positive whole number, and text that is not one takes the key out of the props.
 * Positions are read and written in a given QLocale and cut to whole numbers. The functions take
 * the props as an argument and return the changed object, so the tests share no state.
 */
#include "design-screen/LayoutFields.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(LayoutFieldsTest, SizeTypedTable)
{
    struct Case
    {
        const char *typed;
        std::optional<qint64> stored;
    };
    // A leading space or tab is dropped but a leading newline is not, and zero, a minus, a point,
    // an exponent or a non-ASCII digit spoils the whole text. The last two rows straddle the
    // qint64 limit, where one more gives nothing instead of wrapping.
    const Case cases[] = {
        {" 80 ", 80},
        {"\t7", 7},
        {"+50", 50},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"1", 1},
        {"12", 12},
        {"12.", std::nullopt},
        {"12.5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"1e3", std::nullopt},
        {"٣", std::nullopt},
        {"\n5", std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", std::nullopt},
    };
    for (const Case &c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(LayoutFields::sizeValue(typed), c.stored) << c.typed;
        // The old width of 44 shows what a rejected text does: it must remove the key, not leave
        // 44 behind.
        const QJsonObject props
            = LayoutFields::withSizeText(QJsonObject{{"width", 44}, {"text", "Hi"}}, "width", typed);
        EXPECT_EQ(props.value("text"), QJsonValue("Hi"));
        if (c.stored)
            EXPECT_EQ(props.value("width").toInteger(), *c.stored) << c.typed;
        else
            EXPECT_FALSE(props.contains("width")) << c.typed;
    }
}

TEST(LayoutFieldsTest, TypingKeyByKeyEndsWithTheLastText)
{
    // 12.5 typed key by key: 1, 12, then removed from the point on.
    QJsonObject props;
    QList<QJsonValue> seen;
    QString typed;
    for (const QChar key : QStringLiteral("12.5")) {
        typed.append(key);
        // Each result feeds the next call, so "12." has to remove the 12 that the key before it
        // stored.
        props = LayoutFields::withSizeText(props, "width", typed);
        seen.append(props.value("width"));
    }
    EXPECT_EQ(seen, (QList<QJsonValue>{1, 12, QJsonValue::Undefined, QJsonValue::Undefined}));
}

TEST(LayoutFieldsTest, StoredSizeShownAsItsWholePart)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        QJsonValue stored;
        QString shown;
    };
    // Fractions are cut towards zero, so -3.9 shows as -3. The last value is 2^53 + 1, which a
    // double cannot hold, so it must not be read through one.
    const Case cases[] = {
        {120.7, "120"},     {120, "120"},
        {-3.9, "-3"},       {QJsonValue("120"), ""},
        {QJsonValue(), ""}, {QJsonValue::Undefined, ""},
        {true, ""},         {QJsonArray{1}, ""},
        {1e300, ""},        {nan, ""},
        {inf, ""},          {QJsonValue(qint64(9007199254740993)), "9007199254740993"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LayoutFields::sizeText(c.stored), c.shown) << c.stored.toVariant().toString().toStdString();
}

TEST(LayoutFieldsTest, PositionsParseInTheLocaleAndTruncate)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(LayoutFields::positionValue("-30", english), -30);
    EXPECT_EQ(LayoutFields::positionValue("10.9", english), 10);
    EXPECT_EQ(LayoutFields::positionValue("-10.9", english), -10);
    EXPECT_EQ(LayoutFields::positionValue("10,9", german), 10);
    EXPECT_EQ(LayoutFields::positionValue("1,234", english), 1234);
    // -1e19 is a valid double but lies below the smallest qint64, about -9.22e18, so the range
    // matters as well as the syntax.
    for (const char *bad : {"", "abc", "1e400", "-1e19", "nan", "inf"})
        EXPECT_EQ(LayoutFields::positionValue(QString::fromUtf8(bad), english), std::nullopt) << bad;

    EXPECT_EQ(LayoutFields::positionText(QJsonValue::Undefined, english), "0");
    EXPECT_EQ(LayoutFields::positionText("12", english), "0");
    EXPECT_EQ(LayoutFields::positionText(-300, english), "-300");
    EXPECT_EQ(LayoutFields::positionText(1234, german), "1.234");
    EXPECT_EQ(LayoutFields::positionText(1e300, english), "");
}

TEST(LayoutFieldsTest, ResetTakesBothKeysAndOnlyThem)
{
    const QJsonObject props{{"x", 4}, {"y", -2}, {"pad", 8}};
    EXPECT_TRUE(LayoutFields::hasPosition(props));
    EXPECT_TRUE(LayoutFields::hasPosition(QJsonObject{{"y", "text"}}));
    EXPECT_FALSE(LayoutFields::hasPosition(QJsonObject{{"pad", 8}}));
    EXPECT_EQ(LayoutFields::withoutPosition(props), (QJsonObject{{"pad", 8}}));
}
