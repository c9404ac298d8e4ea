#include "source-editor/TreeSitterHighlighter.h"

#include "source-editor/Grammars.h"
#include "source-editor/SyntaxChunks.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <tree_sitter/api.h>

#include <algorithm>
#include <atomic>

namespace {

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

// The worker's text and trees, as of the last re-parse.
struct TreeSitterHighlighter::Worker
{
    QByteArray text;
    SyntaxChunks trees;
    // Set by an edit while the worker parses mended trees afresh: the edit
    // goes first.
    std::atomic<bool> stop{false};
};

// What a re-parse on the worker gives back: copies of the new trees of the
// text it was handed, and the bytes whose structure differs from the trees
// before it.
struct TreeSitterHighlighter::Reparsed
{
    int generation = 0;
    SyntaxChunks trees;
    Range changed;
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
    , m_grammar(grammar)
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
    for (TSTree *old : m_oldTrees)
        ts_tree_delete(old);
}

void TreeSitterHighlighter::startAfresh()
{
    ++m_generation;
    if (m_parsing) {
        // The worker still uses the parser; the new text takes a new one.
        std::shared_ptr<TSParser> parser(ts_parser_new(), ts_parser_delete);
        ts_parser_set_language(parser.get(), ts_parser_language(m_parser.get()));
        m_parser = std::move(parser);
    }
    // The replaced trees are freed by the next re-parse, or by the running
    // one, which still holds the worker's.
    if (m_trees) {
        for (TSTree *old : m_trees->takeTrees())
            m_oldTrees.push_back(old);
    }
    if (m_worker && !m_parsing) {
        for (TSTree *old : m_worker->trees.takeTrees())
            m_oldTrees.push_back(old);
    }
    m_pendingEdits.clear();
    m_needsReparse = false;
    m_touchedSinceParse = {};
    m_parsing = false;
    m_cutting = false;
    m_mending = false;
    m_touchedByParse = {};
    m_editsSinceParse.clear();
}

void TreeSitterHighlighter::parse(const DocumentBytes &text)
{
    if (!colours())
        return;
    const bool wasSettled = settled();
    startAfresh();
    // A new copy: a re-parse still running keeps the one it was handed.
    auto worker = std::make_shared<Worker>();
    worker->text = text.slice(0, text.size());
    const auto size = uint32_t(worker->text.size());
    TSTree *tree = ts_parser_parse_string(m_parser.get(), nullptr, worker->text.constData(), size);
    // One chunk for now: the first re-parse cuts it, on the worker.
    worker->trees = SyntaxChunks(tree, worker->text, SyntaxChunks::cutsFor(m_grammar));
    m_trees = std::make_unique<SyntaxChunks>(worker->trees.copy());
    m_worker = std::move(worker);
    if (settled() != wasSettled)
        emit settledChanged();
}

void TreeSitterHighlighter::parseLater(const QByteArray &text)
{
    if (!colours())
        return;
    const bool wasSettled = settled();
    startAfresh();
    // Shared, not copied: the worker's first edit of it makes its own copy.
    auto worker = std::make_shared<Worker>();
    worker->text = text;
    m_worker = std::move(worker);
    // No trees until the parse lands; edits meanwhile reach it as those of a re-parse.
    m_trees = std::make_unique<SyntaxChunks>();
    m_needsReparse = true;
    m_touchedSinceParse = {0, uint32_t(text.size())};
    startReparse();
    if (wasSettled)
        emit settledChanged();
}

bool TreeSitterHighlighter::settled() const
{
    // A tree whose error a re-parse mended from the old trees may colour
    // otherwise than a full parse until it is parsed afresh.
    return (!m_parsing || m_cutting) && !m_needsReparse && !(m_trees && m_trees->mended());
}

int TreeSitterHighlighter::trees() const
{
    return m_trees ? m_trees->count() : 0;
}

void TreeSitterHighlighter::edit(const Edit &edit, QByteArrayView inserted)
{
    if (!colours() || !m_worker)
        return;
    m_pendingEdits.push_back({edit, inserted.toByteArray()});
    const bool wasSettled = settled();
    m_trees->edit(edit);
    if (m_parsing)
        m_editsSinceParse.push_back(edit);
    if (m_mending)
        m_worker->stop.store(true, std::memory_order_relaxed);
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
    m_cutting = m_pendingEdits.empty() && m_touchedSinceParse.empty();
    m_needsReparse = false;
    m_touchedByParse = std::exchange(m_touchedSinceParse, Range{});
    // Trees are not shared between threads: the worker edits its own and
    // hands back copies.
    m_watcher.setFuture(QtConcurrent::run(reparsePool(), [parser = m_parser, worker = m_worker,
                                           edits = std::exchange(m_pendingEdits, {}),
                                           old = std::exchange(m_oldTrees, {}), generation = m_generation,
                                           grammar = m_grammar]() mutable {
        // Woken, this thread is often put on the window thread's core and
        // takes it over until the scheduler moves one of them, which delays
        // the paint of the keystroke that started the re-parse by up to the
        // re-parse's length: let the window's thread finish its turn first.
        QThread::yieldCurrentThread();
        auto result = std::make_shared<Reparsed>();
        result->generation = generation;
        result->changed = reparseOnWorker(parser.get(), *worker, edits, grammar);
        result->trees = worker->trees.copy();
        for (TSTree *tree : old)
            ts_tree_delete(tree);
        return result;
    }));
}

void TreeSitterHighlighter::startMending()
{
    m_parsing = true;
    m_mending = true;
    m_worker->stop.store(false, std::memory_order_relaxed);
    m_watcher.setFuture(QtConcurrent::run(reparsePool(), [parser = m_parser, worker = m_worker,
                                           old = std::exchange(m_oldTrees, {}), generation = m_generation]() {
        auto result = std::make_shared<Reparsed>();
        result->generation = generation;
        result->changed = worker->trees.parseMendedAfresh(parser.get(), worker->text, worker->stop);
        result->trees = worker->trees.copy();
        for (TSTree *tree : old)
            ts_tree_delete(tree);
        return result;
    }));
}

TreeSitterHighlighter::Range TreeSitterHighlighter::reparseOnWorker(TSParser *parser, Worker &worker,
                                                                    const std::vector<PendingEdit> &edits,
                                                                    const QString &grammar)
{
    // No trees yet: the first parse of the text, which parseLater left to the worker.
    const bool first = worker.trees.count() == 0;
    for (const PendingEdit &pending : edits) {
        const Edit &edit = pending.edit;
        worker.text.replace(edit.startByte, edit.oldEndByte - edit.startByte, pending.inserted);
        if (!first)
            worker.trees.edit(edit);
    }
    if (!first)
        return worker.trees.reparse(parser, worker.text);
    // Cut at once, so that the first keystroke's re-parse is as short as any.
    worker.trees = SyntaxChunks::parsed(parser, worker.text, SyntaxChunks::cutsFor(grammar));
    return {0, uint32_t(worker.text.size())};
}

void TreeSitterHighlighter::landReparse()
{
    const std::shared_ptr<Reparsed> result = m_watcher.result();
    if (!m_parsing || result->generation != m_generation) {
        // A full parse came since: the next re-parse frees these on its worker.
        for (TSTree *old : result->trees.takeTrees())
            m_oldTrees.push_back(old);
        return;
    }
    const bool wasSettled = settled();
    m_parsing = false;
    m_cutting = false;
    m_mending = false;
    Range changed = result->changed;
    if (!m_touchedByParse.empty())
        changed.include(m_touchedByParse.start, m_touchedByParse.end);
    m_touchedByParse = {};
    // Freeing nodes only the old trees held is left to the next re-parse's worker.
    for (TSTree *old : m_trees->takeTrees())
        m_oldTrees.push_back(old);
    *m_trees = std::move(result->trees);
    // Edits made while the worker parsed are in the text but not in its trees.
    for (const Edit &edit : m_editsSinceParse) {
        m_trees->edit(edit);
        changed = changed.after(edit);
    }
    m_editsSinceParse.clear();
    if (!m_needsReparse && m_trees->uncut()) {
        // Cut on the worker now, before a keystroke has to wait for it.
        m_needsReparse = true;
    }
    if (m_needsReparse)
        startReparse();
    else if (m_trees->mended())
        startMending();
    if (!changed.empty())
        emit treeChanged(changed.start, changed.end);
    if (settled() != wasSettled)
        emit settledChanged();
}

std::vector<uint8_t> TreeSitterHighlighter::styles(const DocumentBytes &text, uint32_t start, uint32_t end) const
{
    end = std::min(end, text.size());
    std::vector<uint8_t> out(end > start ? end - start : 0, uint8_t(SourceStyle::text));
    if (!m_trees || out.empty())
        return out;
    struct Span
    {
        uint32_t start; // clipped to the chunk the node was found in
        uint32_t end;
        uint32_t length; // the node's own, which orders the spans
        uint32_t pattern;
        SourceStyle style;
    };
    std::vector<Span> spans;
    TSQueryCursor *cursor = ts_query_cursor_new();
    m_trees->visit(start, end, [&](uint32_t chunkStart, uint32_t chunkEnd, uint32_t lead, const TSTree *tree) {
        // The chunk's tree counts its bytes from the start of the opening
        // lines of the items it lies inside, ahead of the chunk's start;
        // nodes of those lines and of their closing are not the text's.
        const int64_t origin = int64_t(chunkStart) - int64_t(lead);
        const DocumentBytes chunkText = text.from(uint32_t(std::max<int64_t>(origin, 0)));
        ts_query_cursor_set_byte_range(cursor, std::max(start, chunkStart) - chunkStart + lead,
                                       std::min(end, chunkEnd) - chunkStart + lead);
        ts_query_cursor_exec(cursor, m_query->query(), ts_tree_root_node(tree));
        TSQueryMatch match;
        while (ts_query_cursor_next_match(cursor, &match)) {
            if (!m_query->accepts(match, chunkText))
                continue;
            for (uint16_t i = 0; i < match.capture_count; ++i) {
                const std::optional<SourceStyle> style = m_query->captureStyle(match.captures[i].index);
                if (!style)
                    continue;
                const TSNode node = match.captures[i].node;
                const int64_t nodeStart = origin + ts_node_start_byte(node);
                const int64_t nodeEnd = origin + ts_node_end_byte(node);
                const auto from = uint32_t(std::clamp<int64_t>(nodeStart, chunkStart, chunkEnd));
                const auto to = uint32_t(std::clamp<int64_t>(nodeEnd, chunkStart, chunkEnd));
                if (to > from)
                    spans.push_back({from, to, uint32_t(nodeEnd - nodeStart), match.pattern_index, *style});
            }
        }
    });
    ts_query_cursor_delete(cursor);
    // Outer nodes first, so inner ones paint over them; on the same node the
    // later pattern wins, which is how these queries are written.
    std::stable_sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) {
        const uint32_t la = a.length;
        const uint32_t lb = b.length;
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
