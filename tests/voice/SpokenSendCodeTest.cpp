/*
 * Checks how a spoken send code is found at the end of a transcript and cut off, which strings
 * count as a code, and how pieces of transcript are joined.
 */
#include "voice/SpokenSendCode.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// `expected` keeps two results apart: nullopt when no code was found, and an empty string when
// nothing but the code was said.
struct SendCodeCase
{
    const char *transcript;
    const char *code;
    std::optional<QString> expected;
};

} // namespace

TEST(SpokenSendCodeTest, finds_the_code_at_the_end_in_digits_or_words)
{
    // Digits and number words may be mixed: "fix one 23" reads as 1 and 23, which make 123 and
    // leave "fix". "Oh", "o" and "zero" all stand for 0. The digits at the end must be the whole
    // code, so 1234 does not send for 123.
    const SendCodeCase cases[] = {
        {"please fix it one two three", "123", QStringLiteral("please fix it")},
        {"please fix it 123.", "123", QStringLiteral("please fix it")},
        {"fix one 23", "123", QStringLiteral("fix")},
        {"fix it four", "123", std::nullopt},
        {"send 1234", "123", std::nullopt}, // more digits than the code
        {"Oh one two", "012", QString()},
        {"zero o oh", "000", QString()},
        {"run the tests five six seven eight", "5678", QStringLiteral("run the tests")},
        {"one two three please", "123", std::nullopt}, // not at the end
        {"say it 1 - 2 3", "123", std::nullopt}, // "-" trims to nothing
        {"", "123", std::nullopt},
        {"go 12", "12", std::nullopt}, // too short to be a code
        {"go 123456789", "123456789", std::nullopt}, // too long
        {"go 12a", "12a", std::nullopt}, // not all digits
        {"please fix it one two three", " 123\t", QStringLiteral("please fix it")}, // read as the check reads it
    };
    for (const auto &c : cases) {
        EXPECT_EQ(stripSpokenSendCode(QString::fromUtf8(c.transcript), QString::fromUtf8(c.code)), c.expected)
            << c.transcript << " / " << c.code;
    }
}

TEST(SpokenSendCodeTest, format_and_joining)
{
    EXPECT_TRUE(SpokenSendCode::isSendCodeFormat(QStringLiteral("123")));
    // Three to eight digits are allowed. Spaces and tabs around them are trimmed, but a newline or
    // an inner space makes the code invalid.
    EXPECT_TRUE(SpokenSendCode::isSendCodeFormat(QStringLiteral(" 12345678\t")));
    EXPECT_TRUE(SpokenSendCode::isSendCodeFormat(QStringLiteral("١٢٣"))); // Arabic-Indic digits are numeric
    EXPECT_FALSE(SpokenSendCode::isSendCodeFormat(QStringLiteral("12")));
    EXPECT_FALSE(SpokenSendCode::isSendCodeFormat(QStringLiteral("123456789")));
    EXPECT_FALSE(SpokenSendCode::isSendCodeFormat(QStringLiteral("12 3")));
    EXPECT_FALSE(SpokenSendCode::isSendCodeFormat(QStringLiteral("123\n")));

    // The joining space is added only when both sides have text.
    EXPECT_EQ(SpokenSendCode::joinTranscript(QString(), QStringLiteral("b")), QStringLiteral("b"));
    EXPECT_EQ(SpokenSendCode::joinTranscript(QStringLiteral("a"), QString()), QStringLiteral("a"));
    EXPECT_EQ(SpokenSendCode::joinTranscript(QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("a b"));
}
