#include "source-editor/TreeSitterHighlighter.h"

#include "source-editor/Grammars.h"

#include <tree_sitter/api.h>

#include <algorithm>

TreeSitterHighlighter::TreeSitterHighlighter(const QString &grammar)
{
    const TSLanguage *language = Grammars::language(grammar);
    if (!language)
        return;
    m_query = HighlightQuery::forGrammar(grammar, language);
    if (!m_query)
        return;
    m_parser = ts_parser_new();
    if (!ts_parser_set_language(m_parser, language)) {
        ts_parser_delete(m_parser);
        m_parser = nullptr;
    }
}

TreeSitterHighlighter::~TreeSitterHighlighter()
{
    if (m_tree)
        ts_tree_delete(m_tree);
    if (m_parser)
        ts_parser_delete(m_parser);
}

void TreeSitterHighlighter::parse(const char *text, uint32_t length)
{
    if (!colours())
        return;
    if (m_tree)
        ts_tree_delete(m_tree);
    m_tree = ts_parser_parse_string(m_parser, nullptr, text, length);
    m_dirtyStart = UINT32_MAX;
    m_dirtyEnd = 0;
}

void TreeSitterHighlighter::edit(const Edit &edit)
{
    if (!m_tree)
        return;
    const TSInputEdit input{edit.startByte,
                            edit.oldEndByte,
                            edit.newEndByte,
                            {edit.start.row, edit.start.column},
                            {edit.oldEnd.row, edit.oldEnd.column},
                            {edit.newEnd.row, edit.newEnd.column}};
    ts_tree_edit(m_tree, &input);
    // Earlier dirty bytes after this edit moved with it.
    if (m_dirtyStart != UINT32_MAX && m_dirtyEnd > edit.startByte) {
        const int64_t shift = int64_t(edit.newEndByte) - int64_t(edit.oldEndByte);
        m_dirtyEnd = uint32_t(std::max<int64_t>(edit.newEndByte, int64_t(m_dirtyEnd) + shift));
    }
    m_dirtyStart = std::min(m_dirtyStart, edit.startByte);
    m_dirtyEnd = std::max(m_dirtyEnd, edit.newEndByte);
}

std::pair<uint32_t, uint32_t> TreeSitterHighlighter::reparse(const char *text, uint32_t length)
{
    if (!colours())
        return {0, 0};
    if (!m_tree) {
        parse(text, length);
        return {0, length};
    }
    TSTree *fresh = ts_parser_parse_string(m_parser, m_tree, text, length);
    uint32_t start = m_dirtyStart == UINT32_MAX ? length : m_dirtyStart;
    uint32_t end = m_dirtyEnd;
    uint32_t count = 0;
    TSRange *ranges = ts_tree_get_changed_ranges(m_tree, fresh, &count);
    for (uint32_t i = 0; i < count; ++i) {
        start = std::min(start, ranges[i].start_byte);
        end = std::max(end, ranges[i].end_byte);
    }
    free(ranges);
    ts_tree_delete(m_tree);
    m_tree = fresh;
    m_dirtyStart = UINT32_MAX;
    m_dirtyEnd = 0;
    end = std::min(end, length);
    return {std::min(start, end), end};
}

std::vector<uint8_t> TreeSitterHighlighter::styles(const char *text, uint32_t start, uint32_t end) const
{
    std::vector<uint8_t> out(end > start ? end - start : 0, uint8_t(SourceStyle::text));
    if (!m_tree || out.empty())
        return out;
    struct Span
    {
        uint32_t start;
        uint32_t end;
        uint32_t pattern;
        SourceStyle style;
    };
    std::vector<Span> spans;
    TSQueryCursor *cursor = ts_query_cursor_new();
    ts_query_cursor_set_byte_range(cursor, start, end);
    ts_query_cursor_exec(cursor, m_query->query(), ts_tree_root_node(m_tree));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor, &match)) {
        if (!m_query->accepts(match, text))
            continue;
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            const std::optional<SourceStyle> style = m_query->captureStyle(match.captures[i].index);
            if (!style)
                continue;
            const TSNode node = match.captures[i].node;
            spans.push_back({ts_node_start_byte(node), ts_node_end_byte(node), match.pattern_index, *style});
        }
    }
    ts_query_cursor_delete(cursor);
    // Outer nodes first, so inner ones paint over them; on the same node the
    // later pattern wins, which is how these queries are written.
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        const uint32_t la = a.end - a.start;
        const uint32_t lb = b.end - b.start;
        if (la != lb)
            return la > lb;
        if (a.start != b.start)
            return a.start < b.start;
        return a.pattern < b.pattern;
    });
    for (const Span &span : spans) {
        const uint32_t from = std::max(span.start, start);
        const uint32_t to = std::min(span.end, end);
        for (uint32_t b = from; b < to; ++b)
            out[b - start] = uint8_t(span.style);
    }
    return out;
}
