#include "source-editor/SyntaxChunks.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <cstdlib>

namespace {

// About 500 lines of Python: a re-parse of one chunk costs a fraction of a
// millisecond. A chunk grown past twice this is cut again.
constexpr uint32_t ChunkBytes = 16 * 1024;

TSTree *parseBytes(TSParser *parser, const TSTree *old, const QByteArray &text, uint32_t start, uint32_t end)
{
    return ts_parser_parse_string(parser, old, text.constData() + start, end - start);
}

void includeChanges(const TSTree *before, const TSTree *after, uint32_t offset, TreeSitterHighlighter::Range &changed)
{
    if (!before) {
        // Parsed for the first time: all of it is new.
        const TSNode root = ts_tree_root_node(after);
        changed.include(offset + ts_node_start_byte(root), offset + ts_node_end_byte(root));
        return;
    }
    uint32_t count = 0;
    TSRange *ranges = ts_tree_get_changed_ranges(before, after, &count);
    for (uint32_t i = 0; i < count; ++i)
        changed.include(offset + ranges[i].start_byte, offset + ranges[i].end_byte);
    free(ranges);
}

bool isWordStart(char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_';
}

bool isWordByte(char byte)
{
    return isWordStart(byte) || (byte >= '0' && byte <= '9') || byte == '$';
}

// Whether a line beginning at `at` can start a top-level statement of its
// own, whatever ends the line above.
bool opensStatement(SyntaxChunks::Cuts cuts, const QByteArray &text, uint32_t at)
{
    const char byte = text[at];
    switch (cuts) {
    case SyntaxChunks::Cuts::python:
        // Not indented (it would belong to the block above), not a blank
        // line or a comment (which a full parse may place in the block above).
        switch (byte) {
        case ' ':
        case '\t':
        case '\r':
        case '\n':
        case '\f':
        case '\v':
        case '#':
        case '\\':
            return false;
        default:
            return true;
        }
    case SyntaxChunks::Cuts::declarations:
        // A name, a preprocessor line or an attribute; an `#else` or
        // `#endif` is an error on its own, which joins the chunk to the one
        // above.
        return isWordStart(byte) || byte == '#';
    case SyntaxChunks::Cuts::javascript: {
        // A statement without its semicolon runs on into a line that starts
        // with a bracket, a quote, an operator or a word that is one; a line
        // starting with another name ends it.
        if (!isWordStart(byte) && byte != '$' && byte != '@')
            return false;
        uint32_t end = at;
        while (end < uint32_t(text.size()) && isWordByte(text[end]))
            ++end;
        const QByteArrayView word(text.constData() + at, end - at);
        return word != "in" && word != "instanceof" && word != "as" && word != "satisfies";
    }
    case SyntaxChunks::Cuts::none:
        break;
    }
    return false;
}

// Whether the first top-level statement of the tree (comments aside) holds
// no error.
bool firstStatementClean(const TSTree *tree)
{
    const TSNode root = ts_tree_root_node(tree);
    if (ts_node_is_error(root))
        return false;
    if (!ts_node_has_error(root))
        return true;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    bool clean = true;
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            const TSNode child = ts_tree_cursor_current_node(&cursor);
            if (!ts_node_is_extra(child)) {
                clean = !ts_node_has_error(child);
                break;
            }
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    return clean;
}

// Whether a statement that ends at `end` of the text ends with its
// semicolon or a closing brace. A script's statement without one may run on
// into the line below: `async` above `function`, a name above a bracket.
bool endsStatement(SyntaxChunks::Cuts cuts, const QByteArray &text, uint32_t end)
{
    if (cuts != SyntaxChunks::Cuts::javascript)
        return true;
    return end > 0 && (text[end - 1] == ';' || text[end - 1] == '}');
}

// Whether the last statement of the tree of a chunk starting at `start`
// (comments aside) ends so.
bool lastStatementEnds(SyntaxChunks::Cuts cuts, const TSTree *tree, uint32_t start, const QByteArray &text)
{
    if (cuts != SyntaxChunks::Cuts::javascript)
        return true;
    const TSNode root = ts_tree_root_node(tree);
    for (uint32_t i = ts_node_child_count(root); i-- > 0;) {
        const TSNode child = ts_node_child(root, i);
        if (!ts_node_is_extra(child))
            return endsStatement(cuts, text, start + ts_node_end_byte(child));
    }
    return true;
}

// Whether a chunk of `tree` may begin at `start` of the text: a full parse
// would start a statement there just as the chunk's own parse does.
bool cleanStart(SyntaxChunks::Cuts cuts, const TSTree *tree, uint32_t start, const QByteArray &text)
{
    if (start == 0)
        return true;
    if (start >= uint32_t(text.size()) || text[start - 1] != '\n' || !opensStatement(cuts, text, start))
        return false;
    return firstStatementClean(tree);
}

// Whether a chunk of `tree` may end at `end`, where the next one begins. An
// error anywhere in it may be mended otherwise by a parse that sees the text
// after it: an unclosed triple quote is a stray token to a parse of a few
// functions and the start of a string to one of the whole file. A backslash
// before the line break (Python's joined lines, a C macro's next line)
// continues the line below.
bool cleanEnd(SyntaxChunks::Cuts cuts, const TSTree *tree, uint32_t start, uint32_t end, const QByteArray &text)
{
    if (end >= uint32_t(text.size()))
        return true;
    if (end == 0 || text[end - 1] != '\n' || !opensStatement(cuts, text, end))
        return false;
    const uint32_t beforeBreak = end >= 2 && text[end - 2] == '\r' ? end - 3 : end - 2;
    if (end >= 2 && beforeBreak < end && text[beforeBreak] == '\\')
        return false;
    return !ts_node_has_error(ts_tree_root_node(tree)) && lastStatementEnds(cuts, tree, start, text);
}

using Point = TreeSitterHighlighter::Point;

// Where `point`, at or after the end of what `edit` replaced, lies after it.
Point shifted(Point point, const TreeSitterHighlighter::Edit &edit)
{
    if (point.row == edit.oldEnd.row)
        return {edit.newEnd.row, edit.newEnd.column + point.column - edit.oldEnd.column};
    return {point.row + edit.newEnd.row - edit.oldEnd.row, point.column};
}

// `point` counted from `origin`, as the tree of a chunk starting there counts.
TSPoint relative(Point point, Point origin)
{
    if (point.row == origin.row)
        return {0, point.column - origin.column};
    return {point.row - origin.row, point.column};
}

Point endPoint(const QByteArray &text)
{
    const auto lastBreak = text.lastIndexOf('\n');
    return {uint32_t(text.count('\n')), uint32_t(text.size() - (lastBreak + 1))};
}

} // namespace

SyntaxChunks::Cuts SyntaxChunks::cutsFor(const QString &grammar)
{
    // Python's top-level statements start at column 0, and the scanner's
    // state there (no indentation, no open bracket or string) is the one it
    // starts a file with. So do the declarations and preprocessor lines of
    // C, the items of Go and Rust and a script's statements, whose scanners
    // keep no state from one statement to the next. Grammars whose line
    // starts say less (heredocs, layout rules, scanners with state) stay
    // whole, and so do those whose files are one class: they would be one
    // chunk.
    if (grammar == QLatin1String("python"))
        return Cuts::python;
    if (grammar == QLatin1String("c") || grammar == QLatin1String("cpp") || grammar == QLatin1String("go")
        || grammar == QLatin1String("rust"))
        return Cuts::declarations;
    if (grammar == QLatin1String("javascript") || grammar == QLatin1String("typescript")
        || grammar == QLatin1String("tsx"))
        return Cuts::javascript;
    return Cuts::none;
}

SyntaxChunks::SyntaxChunks(TSTree *tree, const QByteArray &text, Cuts cuts)
    : m_size(uint32_t(text.size()))
    , m_end(endPoint(text))
    , m_cuts(cuts)
{
    if (tree)
        m_chunks.push_back({0, {}, tree, false});
}

SyntaxChunks::SyntaxChunks(SyntaxChunks &&other) noexcept
    : m_chunks(std::exchange(other.m_chunks, {}))
    , m_size(other.m_size)
    , m_end(other.m_end)
    , m_cuts(other.m_cuts)
{
}

SyntaxChunks &SyntaxChunks::operator=(SyntaxChunks &&other) noexcept
{
    if (this != &other) {
        for (TSTree *tree : takeTrees())
            ts_tree_delete(tree);
        m_chunks = std::exchange(other.m_chunks, {});
        m_size = other.m_size;
        m_end = other.m_end;
        m_cuts = other.m_cuts;
    }
    return *this;
}

SyntaxChunks::~SyntaxChunks()
{
    for (const Chunk &chunk : m_chunks)
        ts_tree_delete(chunk.tree);
}

SyntaxChunks SyntaxChunks::copy() const
{
    SyntaxChunks copied;
    copied.m_size = m_size;
    copied.m_end = m_end;
    copied.m_cuts = m_cuts;
    copied.m_chunks.reserve(m_chunks.size());
    for (Chunk chunk : m_chunks) {
        chunk.tree = ts_tree_copy(chunk.tree);
        copied.m_chunks.push_back(chunk);
    }
    return copied;
}

std::vector<TSTree *> SyntaxChunks::takeTrees()
{
    std::vector<TSTree *> trees;
    trees.reserve(m_chunks.size());
    for (const Chunk &chunk : m_chunks)
        trees.push_back(chunk.tree);
    m_chunks.clear();
    return trees;
}

uint32_t SyntaxChunks::endOf(size_t index) const
{
    return index + 1 < m_chunks.size() ? m_chunks[index + 1].start : m_size;
}

Point SyntaxChunks::endPointOf(size_t index) const
{
    return index + 1 < m_chunks.size() ? m_chunks[index + 1].point : m_end;
}

void SyntaxChunks::edit(const Edit &edit)
{
    if (m_chunks.empty())
        return;
    auto containing = [this](uint32_t byte) {
        const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), byte,
                                            [](uint32_t at, const Chunk &chunk) { return at < chunk.start; });
        return size_t(std::max<ptrdiff_t>(0, after - m_chunks.begin() - 1));
    };
    const size_t first = containing(edit.startByte);
    // The chunk holding the last removed byte; an insertion stays in `first`.
    const size_t last = edit.oldEndByte > edit.startByte ? std::max(first, containing(edit.oldEndByte - 1)) : first;
    Chunk &chunk = m_chunks[first];
    const int64_t shift = int64_t(edit.newEndByte) - int64_t(edit.oldEndByte);
    TSInputEdit local{edit.startByte - chunk.start,
                      edit.oldEndByte - chunk.start,
                      edit.newEndByte - chunk.start,
                      relative(edit.start, chunk.point),
                      relative(edit.oldEnd, chunk.point),
                      relative(edit.newEnd, chunk.point)};
    if (last > first) {
        // The tree's bytes from the edit on give way to what it wrote and to
        // the rest of the last chunk, which the re-parse joins to this one.
        local.old_end_byte = endOf(first) - chunk.start;
        local.old_end_point = relative(endPointOf(first), chunk.point);
        local.new_end_byte = uint32_t(int64_t(endOf(last)) + shift) - chunk.start;
        local.new_end_point = relative(shifted(endPointOf(last), edit), chunk.point);
    }
    ts_tree_edit(chunk.tree, &local);
    chunk.edited = true;
    for (size_t i = first + 1; i <= last; ++i)
        ts_tree_delete(m_chunks[i].tree);
    m_chunks.erase(m_chunks.begin() + ptrdiff_t(first + 1), m_chunks.begin() + ptrdiff_t(last + 1));
    for (size_t i = first + 1; i < m_chunks.size(); ++i) {
        m_chunks[i].start = uint32_t(int64_t(m_chunks[i].start) + shift);
        m_chunks[i].point = shifted(m_chunks[i].point, edit);
    }
    m_end = shifted(m_end, edit);
    m_size = uint32_t(int64_t(m_size) + shift);
}

SyntaxChunks::Range SyntaxChunks::reparse(TSParser *parser, const QByteArray &text)
{
    Range changed;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        if (!m_chunks[i].edited)
            continue;
        m_chunks[i].edited = false;
        const uint32_t start = m_chunks[i].start;
        const uint32_t end = endOf(i);
        if (end == start && m_chunks.size() > 1) {
            // Emptied: its neighbours met at a statement's start before.
            if (m_chunks[i].tree)
                ts_tree_delete(m_chunks[i].tree);
            m_chunks.erase(m_chunks.begin() + ptrdiff_t(i));
            --i; // wraps at the first chunk, as the loop's step undoes
            continue;
        }
        TSTree *fresh = parseBytes(parser, m_chunks[i].tree, text, start, end);
        includeChanges(m_chunks[i].tree, fresh, start, changed);
        if (TSTree *old = std::exchange(m_chunks[i].tree, fresh))
            ts_tree_delete(old);
        if (m_cuts == Cuts::none)
            continue;
        // Joined with the chunks ahead in doubling steps, so that a string
        // left open to the end of the file costs a parse of the rest of it
        // once, not once per chunk.
        size_t ahead = 1;
        for (;;) {
            const bool back = i > 0 && !cleanStart(m_cuts, m_chunks[i].tree, m_chunks[i].start, text);
            const bool forward
                = i + 1 < m_chunks.size() && !cleanEnd(m_cuts, m_chunks[i].tree, m_chunks[i].start, endOf(i), text);
            if (!back && !forward)
                break;
            const size_t first = back ? i - 1 : i;
            const size_t last = forward ? std::min(m_chunks.size() - 1, i + ahead) : i;
            if (forward)
                ahead *= 2;
            join(first, last, parser, text, changed);
            i = first;
        }
        if (endOf(i) - m_chunks[i].start > 2 * ChunkBytes)
            cut(i, parser, text);
    }
    return changed;
}

SyntaxChunks SyntaxChunks::parsed(TSParser *parser, const QByteArray &text, Cuts cuts)
{
    SyntaxChunks chunks;
    chunks.m_size = uint32_t(text.size());
    chunks.m_end = endPoint(text);
    chunks.m_cuts = cuts;
    // Pieces of about a chunk's length, cut where a line could start a
    // statement; parsed, they are joined where a full parse would not keep
    // their edges, as after an edit. Parsing the pieces costs what one
    // parse of the whole text costs; cutting the tree of a whole parse
    // would parse everything twice.
    chunks.m_chunks.push_back({0, {}, nullptr, true});
    const auto size = uint32_t(text.size());
    uint32_t counted = 0;
    uint32_t row = 0;
    for (uint32_t at = ChunkBytes; cuts != Cuts::none && at + ChunkBytes / 2 < size;) {
        qsizetype lineStart = text.indexOf('\n', at - 1) + 1;
        while (lineStart > 0 && lineStart < size && !opensStatement(cuts, text, uint32_t(lineStart)))
            lineStart = text.indexOf('\n', lineStart) + 1;
        if (lineStart <= 0 || lineStart + ChunkBytes / 2 >= size)
            break;
        row += uint32_t(QByteArrayView(text).sliced(counted, lineStart - counted).count('\n'));
        counted = uint32_t(lineStart);
        chunks.m_chunks.push_back({counted, {row, 0}, nullptr, true});
        at = counted + ChunkBytes;
    }
    chunks.reparse(parser, text);
    return chunks;
}

void SyntaxChunks::join(size_t first, size_t last, TSParser *parser, const QByteArray &text, Range &changed)
{
    const uint32_t start = m_chunks[first].start;
    const uint32_t firstEnd = endOf(first);
    const uint32_t end = endOf(last);
    // The first chunk's tree is reused for its bytes; what follows is parsed
    // in their light, and its colours may all differ.
    TSTree *prefix = m_chunks[first].tree;
    const Point origin = m_chunks[first].point;
    const TSPoint firstEndPoint = relative(endPointOf(first), origin);
    const TSInputEdit appended{firstEnd - start,      firstEnd - start, end - start, firstEndPoint, firstEndPoint,
                               relative(endPointOf(last), origin)};
    ts_tree_edit(prefix, &appended);
    TSTree *joined = parseBytes(parser, prefix, text, start, end);
    includeChanges(prefix, joined, start, changed);
    changed.include(firstEnd, end);
    // Chunks not parsed yet, as in a first parse, have no tree.
    for (size_t i = first; i <= last; ++i) {
        if (m_chunks[i].tree)
            ts_tree_delete(m_chunks[i].tree);
    }
    m_chunks[first].tree = joined;
    m_chunks.erase(m_chunks.begin() + ptrdiff_t(first + 1), m_chunks.begin() + ptrdiff_t(last + 1));
}

void SyntaxChunks::cut(size_t index, TSParser *parser, const QByteArray &text)
{
    const Chunk whole = m_chunks[index];
    const uint32_t end = endOf(index);
    const TSNode root = ts_tree_root_node(whole.tree);
    if (ts_node_is_error(root))
        return;
    // Where the tree starts a statement, about a chunk's length apart, up to
    // the first error: the chunk that holds it reaches to the end.
    std::vector<Chunk> pieces{{whole.start, whole.point, nullptr, false}};
    uint32_t statementEnd = whole.start;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            const TSNode child = ts_tree_cursor_current_node(&cursor);
            if (ts_node_has_error(child))
                break;
            if (ts_node_is_extra(child))
                continue;
            const uint32_t at = whole.start + ts_node_start_byte(child);
            if (at - pieces.back().start >= ChunkBytes && end - at >= ChunkBytes / 2 && text[at - 1] == '\n'
                && opensStatement(m_cuts, text, at) && endsStatement(m_cuts, text, statementEnd))
                pieces.push_back({at, {whole.point.row + ts_node_start_point(child).row, 0}, nullptr, false});
            statementEnd = whole.start + ts_node_end_byte(child);
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    if (pieces.size() < 2)
        return;
    bool clean = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const uint32_t pieceEnd = i + 1 < pieces.size() ? pieces[i + 1].start : end;
        pieces[i].tree = parseBytes(parser, nullptr, text, pieces[i].start, pieceEnd);
        clean = clean && (i == 0 || cleanStart(m_cuts, pieces[i].tree, pieces[i].start, text))
                && (i + 1 == pieces.size() || cleanEnd(m_cuts, pieces[i].tree, pieces[i].start, pieceEnd, text));
    }
    if (!clean) {
        // The pieces parse otherwise than the whole: it stays whole.
        for (const Chunk &piece : pieces)
            ts_tree_delete(piece.tree);
        return;
    }
    ts_tree_delete(whole.tree);
    m_chunks[index] = pieces.front();
    m_chunks.insert(m_chunks.begin() + ptrdiff_t(index + 1), pieces.begin() + 1, pieces.end());
}

void SyntaxChunks::visit(uint32_t start, uint32_t end,
                         const std::function<void(uint32_t, uint32_t, const TSTree *)> &visit) const
{
    auto chunk = std::upper_bound(m_chunks.begin(), m_chunks.end(), start,
                                  [](uint32_t at, const Chunk &c) { return at < c.start; });
    if (chunk != m_chunks.begin())
        --chunk;
    for (; chunk != m_chunks.end() && chunk->start < end; ++chunk) {
        const auto index = size_t(chunk - m_chunks.begin());
        visit(chunk->start, endOf(index), chunk->tree);
    }
}
