/*
 * Checks whether a dictated transcript ends with a numeric code and, if so, returns the text
 * before it. The transcript is read backwards word by word; each word is turned into digits, which
 * are put in front of those already gathered until they equal the code or can no longer do so.
 * Digits may come as numerals, as English words or as a mix of both.
 */
#include "voice/SpokenSendCode.h"
#include "core/TextBlanks.h"

#include <QHash>
#include <QStringList>

namespace {

bool allNumeric(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Goes by code points, so a number character outside the basic plane is not split into
    // surrogates. Any Unicode number counts, not just 0 to 9.
    for (const char32_t c : text.toUcs4()) {
        if (!QChar::isNumber(c))
            return false;
    }
    return true;
}

// Strips the punctuation a recogniser may attach: "five," becomes "five". A word of punctuation
// alone becomes empty.
QString trimToLettersAndDigits(const QString &word)
{
    const QList<uint> points = word.toUcs4();
    qsizetype begin = 0;
    qsizetype end = points.size();
    while (begin < end && !QChar::isLetterOrNumber(points.at(begin)))
        ++begin;
    while (end > begin && !QChar::isLetterOrNumber(points.at(end - 1)))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()) + begin, end - begin);
}

std::optional<QString> digitsOfWord(const QString &rawWord)
{
    static const QHash<QString, QString> digitWords{
        {QStringLiteral("zero"), QStringLiteral("0")},  {QStringLiteral("oh"), QStringLiteral("0")},
        {QStringLiteral("o"), QStringLiteral("0")},     {QStringLiteral("one"), QStringLiteral("1")},
        {QStringLiteral("two"), QStringLiteral("2")},   {QStringLiteral("three"), QStringLiteral("3")},
        {QStringLiteral("four"), QStringLiteral("4")},  {QStringLiteral("five"), QStringLiteral("5")},
        {QStringLiteral("six"), QStringLiteral("6")},   {QStringLiteral("seven"), QStringLiteral("7")},
        {QStringLiteral("eight"), QStringLiteral("8")}, {QStringLiteral("nine"), QStringLiteral("9")},
    };
    const QString word = trimToLettersAndDigits(rawWord.toLower());
    // A numeral may hold several digits: "42" is returned whole. An empty word is not numeric and
    // gives none.
    if (allNumeric(word))
        return word;
    if (const auto it = digitWords.constFind(word); it != digitWords.constEnd())
        return *it;
    return std::nullopt;
}

} // namespace

namespace SpokenSendCode {

bool isSendCodeFormat(const QString &code)
{
    const QString trimmed = TextBlanks::trimmedSpacesAndTabs(code);
    // Length is counted in code points after trimming.
    const qsizetype length = trimmed.toUcs4().size();
    return length >= 3 && length <= 8 && allNumeric(trimmed);
}

std::optional<QString> strip(const QString &transcript, const QString &rawCode)
{
    if (!isSendCodeFormat(rawCode))
        return std::nullopt;
    // Compared as the format check read it: a code saved with a stray blank
    // still matches what is said.
    const QString code = TextBlanks::trimmedSpacesAndTabs(rawCode);
    const QStringList words = transcript.split(u' ', Qt::SkipEmptyParts);
    QString gathered;
    // With the code 123, "send it one two three" gathers 3, 23, then 123 and returns "send it". A
    // transcript of the code alone returns an empty text, which differs from none.
    for (qsizetype i = words.size() - 1; i >= 0; --i) {
        const auto digits = digitsOfWord(words.at(i));
        // The code must be the very end: any word that is not digits stops the search.
        if (!digits)
            return std::nullopt;
        gathered.prepend(*digits);
        if (gathered == code)
            return words.mid(0, i).join(u' ').trimmed();
        // Digits are never split out of a longer number: "4123" does not match 123.
        if (gathered.size() > code.size())
            return std::nullopt;
    }
    return std::nullopt;
}

QString joinTranscript(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    return first + u' ' + second;
}

} // namespace SpokenSendCode
