#pragma once

#include "source-editor/DocumentBytes.h"
#include "source-editor/SourceStyle.h"

#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct TSLanguage;
struct TSQuery;
struct TSQueryMatch;

// A grammar's compiled highlight query with what the C core leaves to its
// caller: the text predicates of each pattern (#eq?, #match?, #any-of? and
// their negations; Lua patterns are read as regular expressions) and the
// colour role of each capture. A pattern the grammar cannot compile (a node
// type it lacks) is cut out and the rest compiled again.
class HighlightQuery
{
public:
    // The compiled query of a grammar, made once and shared; none when the
    // grammar has no query or it does not compile.
    static std::shared_ptr<const HighlightQuery> forGrammar(const QString &grammar, const TSLanguage *language);

    HighlightQuery(const TSLanguage *language, QString source);
    ~HighlightQuery();
    HighlightQuery(const HighlightQuery &) = delete;
    HighlightQuery &operator=(const HighlightQuery &) = delete;

    bool valid() const { return m_query != nullptr; }
    const TSQuery *query() const { return m_query; }
    std::optional<SourceStyle> captureStyle(unsigned captureIndex) const;
    // Whether the match's text predicates hold over the document's bytes.
    bool accepts(const TSQueryMatch &match, const DocumentBytes &text) const;
    int droppedPatterns() const { return m_dropped; }

private:
    struct Predicate
    {
        enum class Kind { eq, match, anyOf } kind = Kind::eq;
        bool negated = false;
        unsigned capture = 0;
        std::optional<unsigned> otherCapture;
        QStringList values;
        QRegularExpression regex;
    };

    void readPredicates();

    TSQuery *m_query = nullptr;
    int m_dropped = 0;
    std::vector<std::optional<SourceStyle>> m_captureStyles;
    std::vector<std::vector<Predicate>> m_predicates;
};
