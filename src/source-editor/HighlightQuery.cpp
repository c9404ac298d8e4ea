#include "source-editor/HighlightQuery.h"

#include "source-editor/Grammars.h"

#include <QHash>

#include <algorithm>

#include <tree_sitter/api.h>

namespace {

// The end of the top-level pattern around `offset` in a query source: the
// balanced form with its trailing captures and quantifiers. Strings and
// comments are skipped while balancing.
std::pair<qsizetype, qsizetype> topLevelPatternAround(const QByteArray &source, qsizetype offset)
{
    qsizetype start = -1;
    int depth = 0;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const char c = source.at(i);
        if (c == ';') {
            while (i < source.size() && source.at(i) != '\n')
                ++i;
            continue;
        }
        if (c == '"') {
            for (++i; i < source.size() && source.at(i) != '"'; ++i)
                if (source.at(i) == '\\')
                    ++i;
            continue;
        }
        if (c == '(' || c == '[') {
            if (depth == 0)
                start = i;
            ++depth;
        } else if ((c == ')' || c == ']') && depth > 0) {
            --depth;
            if (depth == 0 && start <= offset && i >= offset) {
                qsizetype end = i + 1;
                // Trailing quantifiers and captures belong to the pattern.
                while (end < source.size()) {
                    qsizetype next = end;
                    while (next < source.size() && (source.at(next) == ' ' || source.at(next) == '\t'))
                        ++next;
                    if (next < source.size() && QByteArrayView("*+?").contains(source.at(next))) {
                        end = next + 1;
                    } else if (next < source.size() && source.at(next) == '@') {
                        ++next;
                        while (next < source.size() && !QByteArrayView(" \t\n()[]").contains(source.at(next)))
                            ++next;
                        end = next;
                    } else {
                        break;
                    }
                }
                return {start, end};
            }
        }
    }
    return {-1, -1};
}

// Lua's character classes as regular-expression classes; enough for the
// patterns these queries use.
QString luaPatternToRegex(const QString &pattern)
{
    static const QHash<QChar, QString> classes = {
        {QLatin1Char('a'), QStringLiteral("[A-Za-z]")},    {QLatin1Char('d'), QStringLiteral("[0-9]")},
        {QLatin1Char('l'), QStringLiteral("[a-z]")},       {QLatin1Char('u'), QStringLiteral("[A-Z]")},
        {QLatin1Char('w'), QStringLiteral("[A-Za-z0-9]")}, {QLatin1Char('s'), QStringLiteral("\\s")},
        {QLatin1Char('x'), QStringLiteral("[0-9A-Fa-f]")}, {QLatin1Char('p'), QStringLiteral("[[:punct:]]")},
    };
    QString out;
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('%') && i + 1 < pattern.size()) {
            const QChar next = pattern.at(++i);
            QString cls = classes.value(next);
            if (cls.isEmpty())
                out += QRegularExpression::escape(QString(next));
            else
                out += inClass && cls.startsWith(QLatin1Char('[')) ? cls.mid(1, cls.size() - 2) : cls;
            continue;
        }
        if (c == QLatin1Char('['))
            inClass = true;
        else if (c == QLatin1Char(']'))
            inClass = false;
        out += c;
    }
    return out;
}

QString stringValue(const TSQuery *query, uint32_t id)
{
    uint32_t length = 0;
    const char *text = ts_query_string_value_for_id(query, id, &length);
    return QString::fromUtf8(text, length);
}

} // namespace

std::shared_ptr<const HighlightQuery> HighlightQuery::forGrammar(const QString &grammar, const TSLanguage *language)
{
    // Compiling the larger queries takes a tenth of a second or more: once
    // per grammar and process, on the main thread that uses them.
    static QHash<QString, std::shared_ptr<const HighlightQuery>> cache;
    const auto found = cache.constFind(grammar);
    if (found != cache.constEnd())
        return *found;
    std::shared_ptr<const HighlightQuery> compiled;
    const QString source = Grammars::highlightQuery(grammar);
    if (language && !source.trimmed().isEmpty()) {
        auto query = std::make_shared<HighlightQuery>(language, source);
        if (query->valid())
            compiled = std::move(query);
    }
    cache.insert(grammar, compiled);
    return compiled;
}

HighlightQuery::HighlightQuery(const TSLanguage *language, QString source)
{
    QByteArray bytes = source.toUtf8();
    // Every retry removes one pattern; a query has a few hundred at most.
    for (int attempt = 0; attempt < 64 && !m_query; ++attempt) {
        uint32_t errorOffset = 0;
        TSQueryError error = TSQueryErrorNone;
        m_query = ts_query_new(language, bytes.constData(), uint32_t(bytes.size()), &errorOffset, &error);
        if (m_query)
            break;
        if (error != TSQueryErrorNodeType && error != TSQueryErrorField && error != TSQueryErrorStructure)
            return;
        const auto [start, end] = topLevelPatternAround(bytes, qsizetype(errorOffset));
        if (start < 0)
            return;
        bytes.remove(start, end - start);
        ++m_dropped;
    }
    if (!m_query)
        return;
    const uint32_t captures = ts_query_capture_count(m_query);
    m_captureStyles.resize(captures);
    for (uint32_t i = 0; i < captures; ++i) {
        uint32_t length = 0;
        const char *name = ts_query_capture_name_for_id(m_query, i, &length);
        m_captureStyles[i] = sourceStyleForCapture(QString::fromUtf8(name, length));
    }
    readPredicates();
}

HighlightQuery::~HighlightQuery()
{
    if (m_query)
        ts_query_delete(m_query);
}

std::optional<SourceStyle> HighlightQuery::captureStyle(unsigned captureIndex) const
{
    return captureIndex < m_captureStyles.size() ? m_captureStyles[captureIndex] : std::nullopt;
}

void HighlightQuery::readPredicates()
{
    const uint32_t patterns = ts_query_pattern_count(m_query);
    m_predicates.resize(patterns);
    for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
        uint32_t count = 0;
        const TSQueryPredicateStep *steps = ts_query_predicates_for_pattern(m_query, pattern, &count);
        uint32_t i = 0;
        while (i < count) {
            // One predicate: a name, its arguments, then a Done step.
            uint32_t end = i;
            while (end < count && steps[end].type != TSQueryPredicateStepTypeDone)
                ++end;
            if (end > i + 1 && steps[i].type == TSQueryPredicateStepTypeString
                && steps[i + 1].type == TSQueryPredicateStepTypeCapture) {
                QString name = stringValue(m_query, steps[i].value_id);
                Predicate predicate;
                predicate.capture = steps[i + 1].value_id;
                if (name.startsWith(QLatin1String("not-"))) {
                    predicate.negated = true;
                    name = name.mid(4);
                }
                for (uint32_t a = i + 2; a < end; ++a) {
                    if (steps[a].type == TSQueryPredicateStepTypeCapture)
                        predicate.otherCapture = steps[a].value_id;
                    else
                        predicate.values << stringValue(m_query, steps[a].value_id);
                }
                bool known = true;
                if (name == QLatin1String("eq?")) {
                    predicate.kind = Predicate::Kind::eq;
                } else if (name == QLatin1String("any-of?")) {
                    predicate.kind = Predicate::Kind::anyOf;
                } else if (name == QLatin1String("match?") || name == QLatin1String("vim-match?")
                           || name == QLatin1String("lua-match?")) {
                    predicate.kind = Predicate::Kind::match;
                    const QString pattern = predicate.values.value(0);
                    predicate.regex = QRegularExpression(
                        name == QLatin1String("lua-match?") ? luaPatternToRegex(pattern) : pattern);
                    known = predicate.regex.isValid();
                } else {
                    // set!, is-not?, has-ancestor? and the like do not decide a colour here.
                    known = false;
                }
                if (known)
                    m_predicates[pattern].push_back(std::move(predicate));
            }
            i = end + 1;
        }
    }
}

bool HighlightQuery::accepts(const TSQueryMatch &match, const DocumentBytes &text) const
{
    if (match.pattern_index >= m_predicates.size())
        return true;
    auto captureText = [&](unsigned capture) -> std::optional<QString> {
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index == capture) {
                // Bounded by the text, whatever the tree says.
                const TSNode node = match.captures[i].node;
                return QString::fromUtf8(text.slice(ts_node_start_byte(node), ts_node_end_byte(node)));
            }
        }
        return std::nullopt;
    };
    for (const Predicate &predicate : m_predicates[match.pattern_index]) {
        const std::optional<QString> value = captureText(predicate.capture);
        if (!value)
            continue;
        bool holds = false;
        switch (predicate.kind) {
        case Predicate::Kind::eq:
            holds = predicate.otherCapture ? value == captureText(*predicate.otherCapture)
                                           : *value == predicate.values.value(0);
            break;
        case Predicate::Kind::anyOf:
            holds = predicate.values.contains(*value);
            break;
        case Predicate::Kind::match:
            holds = predicate.regex.match(*value).hasMatch();
            break;
        }
        if (holds == predicate.negated)
            return false;
    }
    return true;
}
