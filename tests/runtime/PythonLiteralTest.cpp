// Every literal reads back in a real interpreter as exactly the value given.
#include "BridgeTestSupport.h"

#include "runtime/PythonLiteral.h"
#include "support/QtPrinters.h"

using vantle::test::BridgeTest;

namespace {

// Each entry aims at a way a literal can go wrong: quotes that close it early, a trailing
// backslash that swallows the closing quote, raw line breaks, control and separator characters, or
// text that already looks like an escape or a format field. The null string comes back as empty
// output, which compares equal because Qt treats null and empty strings as equal.
const QStringList Awkward{
    QString(),
    QStringLiteral("plain"),
    QStringLiteral("/Users/me/My Project/app.py"),
    QStringLiteral("C:\\path\\to\\"),
    QStringLiteral("quote \" and ' and \"\"\""),
    QStringLiteral("line\nbreak\r\nand\rreturn"),
    QStringLiteral("tab\t nul\x01 esc\x1b del\x7f c1\u0085 \u2028\u2029"),
    QStringLiteral("\"); import os; os._exit(1) #"),
    QStringLiteral("\\\"\\"),
    QStringLiteral("caf\u00e9 \u20ac \U0001F600 \u65e5\u672c"),
    QStringLiteral("{x} %s \\N{DASH} \\u0041"),
};

} // namespace

TEST_F(BridgeTest, escaped_and_base64_literals_read_back_exactly)
{
    for (const QString &value : Awkward) {
        // write is used because print would add a newline and the exact comparison would fail.
        const QString escaped
            = bridge->run(QStringLiteral("import sys\nsys.stdout.write(%1)").arg(PythonLiteral::escaped(value)));
        EXPECT_EQ(escaped, value) << "escaped: " << value.toStdString();
        // A raw newline would end a singly quoted Python literal in the middle.
        EXPECT_FALSE(PythonLiteral::escaped(value).contains(QLatin1Char('\n')));

        // The base64 form carries UTF-8 bytes, so the snippet has to decode twice to get text
        // back.
        const QString decoded
            = bridge->run(QStringLiteral("import base64, sys\nsys.stdout.write(base64.b64decode(%1).decode('utf-8'))")
                              .arg(PythonLiteral::base64(value)));
        EXPECT_EQ(decoded, value) << "base64: " << value.toStdString();
    }
    // One child served both snippets for all eleven values. The entry calling os._exit(1) would
    // have ended it had that text run as code.
    EXPECT_EQ(bridge->generation(), 1) << "no literal broke the snippet around it";
}

TEST(PythonLiteral, words_come_only_from_their_list)
{
    const QStringList providers{QStringLiteral("anthropic"), QStringLiteral("openai")};
    EXPECT_EQ(PythonLiteral::word(QStringLiteral("openai"), providers), QStringLiteral("\"openai\""));
    EXPECT_FALSE(PythonLiteral::word(QStringLiteral("OpenAI"), providers));
    EXPECT_FALSE(PythonLiteral::word(QString(), providers));
    // Being on the list is not enough: a listed word that holds a quote is still refused.
    EXPECT_FALSE(PythonLiteral::word(QStringLiteral("a\"b"), {QStringLiteral("a\"b")})) << "a bad list is caught too";

    EXPECT_EQ(PythonLiteral::token(QStringLiteral("claude-3.5:latest@v1/x+y_z")),
              QStringLiteral("\"claude-3.5:latest@v1/x+y_z\""));
    // The last value uses only plain letters, so its length of 201 alone gets it refused.
    for (const QString &bad : {QString(), QStringLiteral("a b"), QStringLiteral("a\"b"), QStringLiteral("a\\b"),
                               QStringLiteral("a\nb"), QString(201, QLatin1Char('a'))})
        EXPECT_FALSE(PythonLiteral::token(bad)) << bad.toStdString();
}

TEST(PythonLiteral, payloads_are_accepted_only_in_the_base64_alphabet)
{
    for (const QString &good : {QStringLiteral("aGk="), QStringLiteral("aA=="), QStringLiteral("ab+/09")})
        EXPECT_TRUE(PythonLiteral::isBase64Payload(good)) << good.toStdString();
    // Padding needs data before it and may not exceed two signs or stand in the middle. The
    // URL-safe signs - and _ are refused as well.
    for (const QString &bad :
         {QString(), QStringLiteral("===="), QStringLiteral("a==="), QStringLiteral("aG k="), QStringLiteral("a\"b"),
          QStringLiteral("a=b"), QStringLiteral("ab-_"), QStringLiteral("\")\nimport os")})
        EXPECT_FALSE(PythonLiteral::isBase64Payload(bad)) << bad.toStdString();
}
