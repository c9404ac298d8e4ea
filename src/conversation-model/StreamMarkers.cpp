#include "conversation-model/StreamMarkers.h"

#include "core/TextTrim.h"

#include <QRegularExpression>

namespace {

bool isBlankOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Splits at line feeds, keeps the lines `keep` accepts, joins them again.
template<typename Keep>
QString filterLines(const QString &text, Keep keep)
{
    const QStringList lines = text.split(u'\n');
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString &line : lines) {
        if (keep(line))
            kept.append(line);
    }
    return kept.join(u'\n');
}

} // namespace

QString StreamMarkers::trimBlanksAndTabs(const QString &text)
{
    return TextTrim::trimmed(text, isBlankOrTab);
}

namespace {

std::optional<AgentFeeling> feelingOf(QStringView payload, const QDateTime &at)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QStringList words = payload.toString().toLower().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    const auto mood = AgentFeeling::moodFromName(words[0]);
    if (!mood)
        return std::nullopt;
    const auto gesture = words.size() > 1 ? AgentFeeling::gestureFromName(words[1]) : std::nullopt;
    return AgentFeeling{*mood, gesture.value_or(AgentFeeling::Gesture::none), at};
}

} // namespace

StreamMarkers::All StreamMarkers::parseAll(const QString &text, const QDateTime &at)
{
    const bool hasPhase = text.contains(QLatin1String("@@PHASE@@"));
    const bool hasSay = text.contains(QLatin1String(SayMarker));
    const bool hasFeel = text.contains(QLatin1String(FeelMarker));
    if (!hasPhase && !hasSay && !hasFeel)
        return {text, std::nullopt, {}, std::nullopt};

    const QLatin1String phaseMarker(PhaseMarker);
    const QLatin1String sayMarker(SayMarker);
    const QLatin1String feelMarker(FeelMarker);
    All result;
    result.text.reserve(text.size());
    bool first = true;
    const QStringView all(text);
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        const QStringView line = all.mid(start, (end < 0 ? text.size() : end) - start);
        bool marker = false;
        if (hasPhase && line.startsWith(phaseMarker)) {
            result.phase = line.mid(phaseMarker.size()).toString();
            marker = true;
        } else if (hasSay || hasFeel) {
            const QStringView trimmed = TextTrim::trimmedView(line, isBlankOrTab);
            if (hasSay && trimmed.startsWith(sayMarker)) {
                const QStringView sentence = TextTrim::trimmedView(trimmed.mid(sayMarker.size()), isBlankOrTab);
                if (!sentence.isEmpty())
                    result.sentences.append(sentence.toString());
                marker = true;
            } else if (hasFeel && trimmed.startsWith(feelMarker)) {
                if (auto feeling = feelingOf(trimmed.mid(feelMarker.size()), at))
                    result.feeling = feeling;
                marker = true;
            }
        }
        if (!marker) {
            if (!first)
                result.text += u'\n';
            result.text += line;
            first = false;
        }
        if (end < 0)
            break;
        start = end + 1;
    }
    return result;
}

StreamMarkers::Phase StreamMarkers::parsePhaseMarkers(const QString &text)
{
    const QString marker = QString::fromLatin1(PhaseMarker);
    if (!text.contains(QLatin1String("@@PHASE@@")))
        return {text, std::nullopt};
    std::optional<QString> phase;
    QString kept = filterLines(text, [&](const QString &line) {
        if (!line.startsWith(marker))
            return true;
        phase = line.mid(marker.size());
        return false;
    });
    return {kept, phase};
}

StreamMarkers::Sayings StreamMarkers::parseSayMarkers(const QString &text)
{
    const QString marker = QString::fromLatin1(SayMarker);
    if (!text.contains(marker))
        return {text, {}};
    QStringList sentences;
    QString kept = filterLines(text, [&](const QString &line) {
        const QString trimmed = trimBlanksAndTabs(line);
        if (!trimmed.startsWith(marker))
            return true;
        const QString sentence = trimBlanksAndTabs(trimmed.mid(marker.size()));
        if (!sentence.isEmpty())
            sentences.append(sentence);
        return false;
    });
    return {kept, sentences};
}

StreamMarkers::Feeling StreamMarkers::parseFeelingMarkers(const QString &text, const QDateTime &at)
{
    const QString marker = QString::fromLatin1(FeelMarker);
    if (!text.contains(marker))
        return {text, std::nullopt};
    std::optional<AgentFeeling> feeling;
    QString kept = filterLines(text, [&](const QString &line) {
        const QString trimmed = trimBlanksAndTabs(line);
        if (!trimmed.startsWith(marker))
            return true;
        // Only the blank separates words: a tab stays part of its word.
        const QStringList words = trimmed.mid(marker.size()).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            if (const auto mood = AgentFeeling::moodFromName(words[0])) {
                const auto gesture = words.size() > 1 ? AgentFeeling::gestureFromName(words[1]) : std::nullopt;
                feeling = AgentFeeling{*mood, gesture.value_or(AgentFeeling::Gesture::none), at};
            }
        }
        return false;
    });
    return {kept, feeling};
}
