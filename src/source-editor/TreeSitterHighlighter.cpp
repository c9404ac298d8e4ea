#include "source-editor/TreeSitterHighlighter.h"

#include "source-editor/Grammars.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tree_sitter/api.h>

#include <algorithm>

namespace {

TSInputEdit inputEdit(const TreeSitterHighlighter::Edit &edit)
{
    return {edit.startByte,
            edit.oldEndByte,
            edit.newEndByte,
            {edit.start.row, edit.start.column},
            {edit.oldEnd.row, edit.oldEnd.column},
            {edit.newEnd.row, edit.newEnd.column}};
}

// One thread, kept alive, for the re-parses of all editors: a pool thread
// started or woken afresh for each re-parse took the window's core for
// milliseconds just as it painted the keystroke.
QThreadPool *reparsePool()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(1);
        threads->setExpiryTimeout(-1);
        return threads;
    }();
    return pool;
}

} // namespace

// What a re-parse on the worker gives back: the new tree of the text it was
// handed, and the bytes whose structure differs from the tree before it.
struct TreeSitterHighlighter::Reparsed
{
    int generation = 0;
    TSTree *tree = nullptr;
    Range changed;

    ~Reparsed()
    {
        if (tree)
            ts_tree_delete(tree);
    }
};

void TreeSitterHighlighter::Range::include(uint32_t from, uint32_t to)
{
    start = std::min(start, from);
    end = std::max(end, to);
}

TreeSitterHighlighter::Range TreeSitterHighlighter::Range::after(const Edit &edit) const
{
    if (empty())
        return *this;
    const int64_t shift = int64_t(edit.newEndByte) - int64_t(edit.oldEndByte);
    // A byte the edit removed lands on the edit's start, or its new end.
    auto moved = [&](uint32_t byte, uint32_t inside) {
        if (byte <= edit.startByte)
            return byte;
        if (byte >= edit.oldEndByte)
            return uint32_t(int64_t(byte) + shift);
        return inside;
    };
    return {moved(start, edit.startByte), moved(end, edit.newEndByte)};
}

TreeSitterHighlighter::TreeSitterHighlighter(const QString &grammar, QObject *parent)
    : QObject(parent)
{
    connect(&m_watcher, &QFutureWatcher<std::shared_ptr<Reparsed>>::finished, this,
            &TreeSitterHighlighter::landReparse);
    const TSLanguage *language = Grammars::language(grammar);
    if (!language)
        return;
    m_query = HighlightQuery::forGrammar(grammar, language);
    if (!m_query)
        return;
    std::shared_ptr<TSParser> parser(ts_parser_new(), ts_parser_delete);
    if (ts_parser_set_language(parser.get(), language))
        m_parser = std::move(parser);
}

TreeSitterHighlighter::~TreeSitterHighlighter()
{
    // A running re-parse keeps its own parser and trees and frees them when done.
    if (m_tree)
        ts_tree_delete(m_tree);
    for (TSTree *old : m_oldTrees)
        ts_tree_delete(old);
}

void TreeSitterHighlighter::parse(const DocumentBytes &text)
{
    if (!colours())
        return;
    const bool wasSettled = settled();
    ++m_generation;
    if (m_parsing) {
        // The worker still uses the parser; this parse takes a new one.
        std::shared_ptr<TSParser> parser(ts_parser_new(), ts_parser_delete);
        ts_parser_set_language(parser.get(), ts_parser_language(m_parser.get()));
        m_parser = std::move(parser);
    }
    if (m_tree)
        ts_tree_delete(m_tree);
    // A new copy: a re-parse still running keeps the one it was handed.
    m_text = std::make_shared<QByteArray>(text.slice(0, text.size()));
    m_textEdits.clear();
    m_tree = ts_parser_parse_string(m_parser.get(), nullptr, m_text->constData(), uint32_t(m_text->size()));
    m_needsReparse = false;
    m_touchedSinceParse = {};
    m_parsing = false;
    m_touchedByParse = {};
    m_editsSinceParse.clear();
    if (settled() != wasSettled)
        emit settledChanged();
}

void TreeSitterHighlighter::edit(const Edit &edit, QByteArrayView inserted)
{
    if (!colours() || !m_text)
        return;
    m_textEdits.push_back({edit.startByte, edit.oldEndByte - edit.startByte, inserted.toByteArray()});
    const bool wasSettled = settled();
    if (m_tree) {
        const TSInputEdit input = inputEdit(edit);
        ts_tree_edit(m_tree, &input);
    }
    if (m_parsing)
        m_editsSinceParse.push_back(edit);
    // From the start of the edited line: a token grown by the edit is
    // coloured again as a whole.
    m_touchedSinceParse = m_touchedSinceParse.after(edit);
    m_touchedSinceParse.include(edit.startByte - std::min(edit.start.column, edit.startByte), edit.newEndByte);
    // A burst of edits in one turn of the event loop (a paste, a replace-all)
    // shares one re-parse; while one runs, its landing starts the next.
    if (!m_needsReparse && !m_parsing)
        QMetaObject::invokeMethod(this, &TreeSitterHighlighter::startReparse, Qt::QueuedConnection);
    m_needsReparse = true;
    if (wasSettled)
        emit settledChanged();
}

void TreeSitterHighlighter::startReparse()
{
    if (m_parsing || !m_needsReparse)
        return;
    m_parsing = true;
    m_needsReparse = false;
    m_touchedByParse = std::exchange(m_touchedSinceParse, Range{});
    // Trees are not shared between threads; the worker gets a copy (cheap:
    // nodes are shared and counted), its copy of the text and the edits
    // to make to it.
    std::shared_ptr<TSTree> before(m_tree ? ts_tree_copy(m_tree) : nullptr, ts_tree_delete);
    m_watcher.setFuture(QtConcurrent::run(reparsePool(), [parser = m_parser, before, text = m_text,
                                           edits = std::exchange(m_textEdits, {}),
                                           old = std::exchange(m_oldTrees, {}),
                                           generation = m_generation]() mutable {
        // Woken, this thread is often put on the window thread's core and
        // takes it over until the scheduler moves one of them, which delays
        // the paint of the keystroke that started the re-parse by up to the
        // re-parse's length: let the window's thread finish its turn first.
        QThread::yieldCurrentThread();
        for (const TextEdit &edit : edits)
            text->replace(edit.start, edit.removed, edit.inserted);
        auto result = std::make_shared<Reparsed>();
        result->generation = generation;
        const auto length = uint32_t(text->size());
        result->tree = ts_parser_parse_string(parser.get(), before.get(), text->constData(), length);
        if (!before || !result->tree) {
            result->changed.include(0, length);
            return result;
        }
        uint32_t count = 0;
        TSRange *ranges = ts_tree_get_changed_ranges(before.get(), result->tree, &count);
        for (uint32_t i = 0; i < count; ++i)
            result->changed.include(ranges[i].start_byte, ranges[i].end_byte);
        free(ranges);
        before.reset();
        for (TSTree *tree : old)
            ts_tree_delete(tree);
        return result;
    }));
}

void TreeSitterHighlighter::landReparse()
{
    const std::shared_ptr<Reparsed> result = m_watcher.result();
    if (!m_parsing || result->generation != m_generation)
        return;
    m_parsing = false;
    Range changed = result->changed;
    if (!m_touchedByParse.empty())
        changed.include(m_touchedByParse.start, m_touchedByParse.end);
    m_touchedByParse = {};
    if (result->tree) {
        TSTree *fresh = std::exchange(result->tree, nullptr);
        // Edits made while the worker parsed are in the text but not in its tree.
        for (const Edit &edit : m_editsSinceParse) {
            const TSInputEdit input = inputEdit(edit);
            ts_tree_edit(fresh, &input);
            changed = changed.after(edit);
        }
        // Freeing the nodes only the old tree held walks all its top-level
        // statements: the next re-parse does it on its worker.
        if (TSTree *old = std::exchange(m_tree, fresh))
            m_oldTrees.push_back(old);
    }
    m_editsSinceParse.clear();
    if (m_needsReparse)
        startReparse();
    if (!changed.empty())
        emit treeChanged(changed.start, changed.end);
    if (settled())
        emit settledChanged();
}

std::vector<uint8_t> TreeSitterHighlighter::styles(const DocumentBytes &text, uint32_t start, uint32_t end) const
{
    end = std::min(end, text.size());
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
