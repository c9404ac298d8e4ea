#include "source-editor/SyntaxChunks.h"

#include <tree_sitter/api.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// About 500 lines of Python: a re-parse of one chunk costs a fraction of a
// millisecond. A chunk grown past twice this is cut again.
constexpr uint32_t ChunkBytes = 16 * 1024;

// Adds the bytes where `after`, the tree of a chunk from `start` to `end`
// whose first byte is its byte `lead`, differs from `before`.
void includeChanges(const TSTree *before, const TSTree *after, uint32_t start, uint32_t lead, uint32_t end,
                    TreeSitterHighlighter::Range &changed)
{
    const auto include = [&](uint32_t from, uint32_t to) {
        from = std::clamp(std::max(from, lead) - lead + start, start, end);
        to = std::clamp(std::max(to, lead) - lead + start, start, end);
        if (to > from)
            changed.include(from, to);
    };
    if (!before) {
        // Parsed for the first time: all of it is new.
        changed.include(start, end);
        return;
    }
    uint32_t count = 0;
    TSRange *ranges = ts_tree_get_changed_ranges(before, after, &count);
    for (uint32_t i = 0; i < count; ++i)
        include(ranges[i].start_byte, ranges[i].end_byte);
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

bool isBlank(char byte)
{
    return byte == ' ' || byte == '\t';
}

// Whether the bytes of `text` in [from, to) are spaces and tabs.
bool blank(QByteArrayView text, uint32_t from, uint32_t to)
{
    for (uint32_t i = from; i < to; ++i) {
        if (!isBlank(text[i]))
            return false;
    }
    return true;
}

// Whether a line beginning at `at` can start a top-level statement of its
// own, whatever ends the line above.
bool opensStatement(SyntaxChunks::Cuts cuts, const QByteArray &text, uint32_t at)
{
    if (at >= uint32_t(text.size()))
        return false;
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
    case SyntaxChunks::Cuts::items:
        // Or an annotation or a bracketed attribute above a member.
        return isWordStart(byte) || byte == '#' || byte == '@' || byte == '[';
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

// Whether the line beginning at `lineStart` starts a statement; inside an
// item's body, after its indentation.
bool opensLine(SyntaxChunks::Cuts cuts, const QByteArray &text, uint32_t lineStart, bool inside)
{
    uint32_t at = lineStart;
    while (inside && at < uint32_t(text.size()) && isBlank(text[at]))
        ++at;
    return opensStatement(cuts, text, at);
}

// Whether a statement that ends at `end` of the text ends with its
// semicolon or a closing brace. A script's statement without one may run on
// into the line below: `async` above `function`, a name above a bracket.
bool endsStatement(SyntaxChunks::Cuts cuts, QByteArrayView text, uint32_t end)
{
    if (cuts != SyntaxChunks::Cuts::javascript)
        return true;
    return end > 0 && (text[end - 1] == ';' || text[end - 1] == '}');
}

// Whether `node` is the braced body of an item, whose members a chunk may
// start at.
bool isBody(SyntaxChunks::Cuts cuts, TSNode node)
{
    const char *type = ts_node_type(node);
    switch (cuts) {
    case SyntaxChunks::Cuts::items:
        return !strcmp(type, "declaration_list") || !strcmp(type, "field_declaration_list")
               || !strcmp(type, "class_body") || !strcmp(type, "interface_body");
    case SyntaxChunks::Cuts::javascript:
        return !strcmp(type, "statement_block") || !strcmp(type, "class_body");
    default:
        return false;
    }
}

bool isToken(TSNode node, const char *type)
{
    return !ts_node_is_null(node) && !ts_node_is_missing(node) && !strcmp(ts_node_type(node), type);
}

// The items a byte of a chunk's source lies inside, and the body it is in.
struct Place
{
    TSNode list{};
    QByteArray open;
    QByteArray close;
};

// Where byte `at` of a chunk's `source` (its items' opening lines, its
// bytes, their closing) lies: inside the bodies of the members that hold
// it, each entered from the line after its opening brace up to its closing
// one. An item's opening is the text from the start of its first line to
// the end of its brace's line; its closing, the text from its closing brace
// to the end of that line.
Place placeAt(SyntaxChunks::Cuts cuts, const TSTree *tree, QByteArrayView source, uint32_t at)
{
    Place place;
    place.list = ts_tree_root_node(tree);
    uint32_t openedTo = 0;
    auto closeLimit = uint32_t(source.size());
    std::vector<QByteArray> closings;
    for (int depth = 0; depth < 32; ++depth) {
        const TSNode member = ts_node_first_child_for_byte(place.list, at);
        if (ts_node_is_null(member) || ts_node_start_byte(member) >= at)
            break;
        // The body the member holds the byte in, a few nodes down at most.
        TSNode body{};
        TSNode node = member;
        for (int down = 0; down < 8; ++down) {
            if (isBody(cuts, node)) {
                body = node;
                break;
            }
            node = ts_node_first_child_for_byte(node, at);
            if (ts_node_is_null(node) || ts_node_start_byte(node) >= at)
                break;
        }
        if (ts_node_is_null(body) || ts_node_child_count(body) < 2)
            break;
        const TSNode opening = ts_node_child(body, 0);
        const TSNode closing = ts_node_child(body, ts_node_child_count(body) - 1);
        if (!isToken(opening, "{") || !isToken(closing, "}"))
            break;
        const qsizetype braceLineEnd = source.indexOf('\n', ts_node_end_byte(opening));
        const uint32_t closeStart = ts_node_start_byte(closing);
        if (braceLineEnd < 0 || uint32_t(braceLineEnd) + 1 > at || at > closeStart)
            break;
        const uint32_t from = std::max(uint32_t(source.lastIndexOf('\n', ts_node_start_byte(member)) + 1), openedTo);
        const auto to = uint32_t(braceLineEnd + 1);
        if (to > from)
            place.open += source.sliced(from, to - from);
        openedTo = std::max(openedTo, to);
        qsizetype closeEnd = source.indexOf('\n', ts_node_end_byte(member));
        closeEnd = std::min<qsizetype>(closeEnd < 0 ? source.size() : closeEnd, closeLimit);
        closings.push_back(source.sliced(closeStart, std::max<qsizetype>(closeEnd - closeStart, 0)).toByteArray());
        closeLimit = closeStart;
        place.list = body;
    }
    for (auto closing = closings.rbegin(); closing != closings.rend(); ++closing)
        place.close += *closing + '\n';
    return place;
}

// Whether the first statement at or after byte `at` of the tree (comments
// aside) holds no error.
bool firstStatementClean(SyntaxChunks::Cuts cuts, const TSTree *tree, QByteArrayView source, uint32_t at)
{
    const TSNode root = ts_tree_root_node(tree);
    if (ts_node_is_error(root))
        return false;
    if (!ts_node_has_error(root))
        return true;
    const TSNode list = placeAt(cuts, tree, source, at).list;
    for (uint32_t i = 0, count = ts_node_child_count(list); i < count; ++i) {
        const TSNode child = ts_node_child(list, i);
        if (ts_node_end_byte(child) > at && !ts_node_is_extra(child))
            return !ts_node_has_error(child);
    }
    return true;
}

// Whether the last statement before byte `at` of the tree (comments aside)
// ends so.
bool lastStatementEnds(SyntaxChunks::Cuts cuts, const TSTree *tree, QByteArrayView source, uint32_t at)
{
    if (cuts != SyntaxChunks::Cuts::javascript)
        return true;
    const TSNode list = placeAt(cuts, tree, source, at).list;
    for (uint32_t i = ts_node_child_count(list); i-- > 0;) {
        const TSNode child = ts_node_child(list, i);
        if (ts_node_end_byte(child) <= at && !ts_node_is_extra(child))
            return endsStatement(cuts, source, ts_node_end_byte(child));
    }
    return true;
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

// `point` moved down by the lines of an item's opening ahead of a chunk.
TSPoint below(TSPoint point, const QByteArray &open)
{
    return {point.row + uint32_t(open.count('\n')), point.column};
}

// Where `point` lies after `bytes` follow it.
TSPoint advanced(TSPoint point, const QByteArray &bytes)
{
    const qsizetype lastBreak = bytes.lastIndexOf('\n');
    if (lastBreak < 0)
        return {point.row, point.column + uint32_t(bytes.size())};
    return {point.row + uint32_t(bytes.count('\n')), uint32_t(bytes.size() - lastBreak - 1)};
}

// A chunk's bytes, with its items' opening ahead and closing after them
// when it lies inside items; `view` is what the chunk's tree counts in.
struct Source
{
    QByteArray owned;
    QByteArrayView view;
};

Source sourceOf(const QByteArray &open, const QByteArray &text, uint32_t start, uint32_t end, const QByteArray &close)
{
    const QByteArrayView bytes = QByteArrayView(text).sliced(start, end - start);
    if (open.isEmpty() && close.isEmpty())
        return {{}, bytes};
    Source source;
    source.owned.reserve(open.size() + bytes.size() + close.size());
    source.owned.append(open).append(bytes).append(close);
    source.view = source.owned;
    return source;
}

bool stopRequested(TSParseState *state)
{
    return static_cast<const std::atomic<bool> *>(state->payload)->load(std::memory_order_relaxed);
}

const char *readSource(void *payload, uint32_t byte, TSPoint, uint32_t *read)
{
    const auto *source = static_cast<const QByteArrayView *>(payload);
    if (byte >= uint32_t(source->size())) {
        *read = 0;
        return "";
    }
    *read = uint32_t(source->size()) - byte;
    return source->constData() + byte;
}

// A fresh parse of `source`, given up as soon as `stop` is set: null then.
TSTree *parseAfresh(TSParser *parser, QByteArrayView source, const std::atomic<bool> &stop)
{
    TSInput input{&source, readSource, TSInputEncodingUTF8, nullptr};
    TSParseOptions options{const_cast<std::atomic<bool> *>(&stop), stopRequested};
    TSTree *tree = ts_parser_parse_with_options(parser, nullptr, input, options);
    if (!tree)
        ts_parser_reset(parser);
    return tree;
}

// Whether a chunk whose tree counts in `source` may begin at `start` of the
// text: a full parse would start a statement there just as the chunk's own
// parse does, inside the same items. Inside items, those items must hold no
// error, as their opening and closing are not the text's own, and read as
// they did when the chunk was cut.
bool cleanStart(SyntaxChunks::Cuts cuts, const TSTree *tree, QByteArrayView source, uint32_t start,
                const QByteArray &open, const QByteArray &close, const QByteArray &text)
{
    if (start == 0)
        return true;
    const bool inside = !open.isEmpty();
    if (start >= uint32_t(text.size()) || text[start - 1] != '\n' || !opensLine(cuts, text, start, inside))
        return false;
    const auto lead = uint32_t(open.size());
    if (!inside)
        return firstStatementClean(cuts, tree, source, lead);
    const TSNode root = ts_tree_root_node(tree);
    if (ts_node_is_error(root))
        return false;
    for (uint32_t i = 0, count = ts_node_child_count(root); i < count; ++i) {
        const TSNode child = ts_node_child(root, i);
        if (ts_node_start_byte(child) >= lead)
            break;
        if (ts_node_has_error(child))
            return false;
    }
    const Place place = placeAt(cuts, tree, source, lead);
    return place.open == open && place.close == close;
}

// Whether a chunk whose tree counts in `source` may end at `end`, where the
// next one begins inside the items `nextOpen` and `nextClose` tell. An
// error anywhere in it may be mended otherwise by a parse that sees the text
// after it: an unclosed triple quote is a stray token to a parse of a few
// functions and the start of a string to one of the whole file. A backslash
// before the line break (Python's joined lines, a C macro's next line)
// continues the line below.
bool cleanEnd(SyntaxChunks::Cuts cuts, const TSTree *tree, QByteArrayView source, uint32_t lead, uint32_t start,
              uint32_t end, const QByteArray &nextOpen, const QByteArray &nextClose, const QByteArray &text)
{
    if (end >= uint32_t(text.size()))
        return true;
    if (end == 0 || text[end - 1] != '\n' || !opensLine(cuts, text, end, !nextOpen.isEmpty()))
        return false;
    const uint32_t beforeBreak = end >= 2 && text[end - 2] == '\r' ? end - 3 : end - 2;
    if (end >= 2 && beforeBreak < end && text[beforeBreak] == '\\')
        return false;
    if (ts_node_has_error(ts_tree_root_node(tree)))
        return false;
    const uint32_t at = lead + end - start;
    if (!lastStatementEnds(cuts, tree, source, at))
        return false;
    const Place place = placeAt(cuts, tree, source, at);
    return place.open == nextOpen && place.close == nextClose;
}

} // namespace

SyntaxChunks::Cuts SyntaxChunks::cutsFor(const QString &grammar)
{
    // Python's top-level statements start at column 0, and the scanner's
    // state there (no indentation, no open bracket or string) is the one it
    // starts a file with. So do the declarations and preprocessor lines of
    // C, the items of Go and Rust and a script's statements, whose scanners
    // keep no state from one statement to the next, and the members of a
    // C++, Java or C# namespace or class, of a Rust impl block or module and
    // of a script's blocks, whose scanners keep none from one member to the
    // next either. Grammars whose
    // line starts say less (heredocs, layout rules, scanners with state)
    // stay whole.
    if (grammar == QLatin1String("python"))
        return Cuts::python;
    if (grammar == QLatin1String("go"))
        return Cuts::declarations;
    if (grammar == QLatin1String("c") || grammar == QLatin1String("cpp") || grammar == QLatin1String("rust")
        || grammar == QLatin1String("java") || grammar == QLatin1String("c_sharp"))
        return Cuts::items;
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
        m_chunks.push_back({0, {}, tree, false, {}, {}, false});
}

SyntaxChunks::SyntaxChunks(SyntaxChunks &&other) noexcept
    : m_chunks(std::exchange(other.m_chunks, {}))
    , m_size(other.m_size)
    , m_end(other.m_end)
    , m_cuts(other.m_cuts)
    , m_uncut(other.m_uncut)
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
        m_uncut = other.m_uncut;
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
    copied.m_uncut = m_uncut;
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

QByteArray SyntaxChunks::closeAfter(size_t index) const
{
    return index + 1 < m_chunks.size() ? m_chunks[index + 1].close : QByteArray();
}

TSTree *SyntaxChunks::parseChunk(TSParser *parser, const TSTree *old, size_t index, const QByteArray &text) const
{
    const Chunk &chunk = m_chunks[index];
    const Source source = sourceOf(chunk.open, text, chunk.start, endOf(index), closeAfter(index));
    return ts_parser_parse_string(parser, old, source.view.constData(), uint32_t(source.view.size()));
}

bool SyntaxChunks::startsClean(size_t index, const QByteArray &text) const
{
    const Chunk &chunk = m_chunks[index];
    const Source source = sourceOf(chunk.open, text, chunk.start, endOf(index), closeAfter(index));
    return cleanStart(m_cuts, chunk.tree, source.view, chunk.start, chunk.open, chunk.close, text);
}

bool SyntaxChunks::endsClean(size_t index, const QByteArray &text) const
{
    const Chunk &chunk = m_chunks[index];
    const Chunk &next = m_chunks[index + 1];
    const Source source = sourceOf(chunk.open, text, chunk.start, next.start, next.close);
    return cleanEnd(m_cuts, chunk.tree, source.view, uint32_t(chunk.open.size()), chunk.start, next.start, next.open,
                    next.close, text);
}

size_t SyntaxChunks::joinBackTo(size_t index) const
{
    // Inside items, back to where the chunks above left them.
    size_t first = index - 1;
    while (first > 0 && !m_chunks[index].open.isEmpty() && !m_chunks[first].open.isEmpty())
        --first;
    return first;
}

void SyntaxChunks::takeItems(size_t index, const Chunk &from)
{
    Chunk &chunk = m_chunks[index];
    if (chunk.open == from.open && chunk.close == from.close)
        return;
    const TSPoint origin{0, 0};
    const TSInputEdit reopened{0,      uint32_t(chunk.open.size()),     uint32_t(from.open.size()),
                               origin, advanced(origin, chunk.open), advanced(origin, from.open)};
    if (chunk.tree)
        ts_tree_edit(chunk.tree, &reopened);
    chunk.open = from.open;
    chunk.close = from.close;
    chunk.edited = true;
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
    // The tree counts from the start of the chunk's items' opening.
    const auto lead = uint32_t(chunk.open.size());
    TSInputEdit local{edit.startByte - chunk.start + lead,
                      edit.oldEndByte - chunk.start + lead,
                      edit.newEndByte - chunk.start + lead,
                      below(relative(edit.start, chunk.point), chunk.open),
                      below(relative(edit.oldEnd, chunk.point), chunk.open),
                      below(relative(edit.newEnd, chunk.point), chunk.open)};
    if (last > first) {
        // The tree's bytes from the edit on, with the closing after them,
        // give way to what it wrote and to the rest of the last chunk with
        // the closing after that, which the re-parse joins to this one.
        const QByteArray oldClose = closeAfter(first);
        const QByteArray newClose = closeAfter(last);
        local.old_end_byte = endOf(first) - chunk.start + lead + uint32_t(oldClose.size());
        local.old_end_point = advanced(below(relative(endPointOf(first), chunk.point), chunk.open), oldClose);
        local.new_end_byte = uint32_t(int64_t(endOf(last)) + shift) - chunk.start + lead + uint32_t(newClose.size());
        local.new_end_point
            = advanced(below(relative(shifted(endPointOf(last), edit), chunk.point), chunk.open), newClose);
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
            // Emptied: its neighbours met at a statement's start before, and
            // the chunk below starts where it did, inside its items.
            const Chunk emptied = m_chunks[i];
            if (emptied.tree)
                ts_tree_delete(emptied.tree);
            m_chunks.erase(m_chunks.begin() + ptrdiff_t(i));
            if (i < m_chunks.size()) {
                takeItems(i, emptied);
            } else if (!emptied.close.isEmpty()) {
                // The last: the chunk above no longer closes its items.
                Chunk &above = m_chunks[i - 1];
                const auto closeStart = uint32_t(above.open.size()) + end - above.start;
                const TSPoint at = below(relative(m_end, above.point), above.open);
                const TSInputEdit unclosed{closeStart, closeStart + uint32_t(emptied.close.size()), closeStart,
                                           at,         advanced(at, emptied.close),                  at};
                ts_tree_edit(above.tree, &unclosed);
                above.edited = true;
                --i;
            }
            --i; // wraps at the first chunk, as the loop's step undoes
            continue;
        }
        TSTree *fresh = parseChunk(parser, m_chunks[i].tree, i, text);
        // Reusing the old tree's nodes, an error is mended otherwise than a
        // fresh parse mends it; from a first parse, as a fresh one.
        m_chunks[i].mended = m_chunks[i].tree && ts_node_has_error(ts_tree_root_node(fresh));
        includeChanges(m_chunks[i].tree, fresh, start, uint32_t(m_chunks[i].open.size()), end, changed);
        if (TSTree *old = std::exchange(m_chunks[i].tree, fresh))
            ts_tree_delete(old);
        if (m_cuts == Cuts::none)
            continue;
        joinAtEdges(i, parser, text, changed);
        if (endOf(i) - m_chunks[i].start > 2 * ChunkBytes) {
            if (m_firstParse)
                m_uncut = true;
            else
                cut(i, parser, text);
        }
    }
    if (m_uncut && !m_firstParse)
        cutLong(parser, text);
    return changed;
}

void SyntaxChunks::joinAtEdges(size_t &i, TSParser *parser, const QByteArray &text, Range &changed)
{
    // Joined with the chunks ahead in doubling steps, so that a string
    // left open to the end of the file costs a parse of the rest of it
    // once, not once per chunk.
    size_t ahead = 1;
    for (;;) {
        const bool back = i > 0 && !startsClean(i, text);
        const bool forward = i + 1 < m_chunks.size() && !endsClean(i, text);
        if (!back && !forward)
            break;
        const size_t first = back ? joinBackTo(i) : i;
        const size_t last = forward ? std::min(m_chunks.size() - 1, i + ahead) : i;
        if (forward)
            ahead *= 2;
        join(first, last, parser, text, changed);
        i = first;
    }
}

bool SyntaxChunks::mended() const
{
    return std::any_of(m_chunks.begin(), m_chunks.end(), [](const Chunk &chunk) { return chunk.mended; });
}

SyntaxChunks::Range SyntaxChunks::parseMendedAfresh(TSParser *parser, const QByteArray &text,
                                                    const std::atomic<bool> &stop)
{
    Range changed;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        if (!m_chunks[i].mended)
            continue;
        const Chunk &chunk = m_chunks[i];
        const uint32_t end = endOf(i);
        const Source source = sourceOf(chunk.open, text, chunk.start, end, closeAfter(i));
        TSTree *fresh = parseAfresh(parser, source.view, stop);
        if (!fresh)
            return changed; // edits came: they are parsed first
        includeChanges(chunk.tree, fresh, chunk.start, uint32_t(chunk.open.size()), end, changed);
        ts_tree_delete(std::exchange(m_chunks[i].tree, fresh));
        m_chunks[i].mended = false;
        if (m_cuts != Cuts::none)
            joinAtEdges(i, parser, text, changed);
    }
    return changed;
}

void SyntaxChunks::cutLong(TSParser *parser, const QByteArray &text)
{
    m_uncut = false;
    // The pieces of a cut chunk are of the usual size: the loop steps over them.
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        if (endOf(i) - m_chunks[i].start > 2 * ChunkBytes)
            cut(i, parser, text);
    }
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
    chunks.m_chunks.push_back({0, {}, nullptr, true, {}, {}, false});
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
        chunks.m_chunks.push_back({counted, {row, 0}, nullptr, true, {}, {}, false});
        at = counted + ChunkBytes;
    }
    chunks.m_firstParse = true;
    chunks.reparse(parser, text);
    chunks.m_firstParse = false;
    return chunks;
}

void SyntaxChunks::join(size_t first, size_t last, TSParser *parser, const QByteArray &text, Range &changed)
{
    const uint32_t start = m_chunks[first].start;
    const uint32_t firstEnd = endOf(first);
    const uint32_t end = endOf(last);
    // The first chunk's tree is reused for its bytes; what follows is parsed
    // in their light, and its colours may all differ. The closing after its
    // bytes gives way to the rest and the closing after that.
    TSTree *prefix = m_chunks[first].tree;
    const Point origin = m_chunks[first].point;
    const QByteArray &open = m_chunks[first].open;
    const auto lead = uint32_t(open.size());
    const QByteArray oldClose = closeAfter(first);
    const QByteArray newClose = closeAfter(last);
    const TSPoint firstEndPoint = below(relative(endPointOf(first), origin), open);
    const TSInputEdit appended{lead + firstEnd - start,
                               lead + firstEnd - start + uint32_t(oldClose.size()),
                               lead + end - start + uint32_t(newClose.size()),
                               firstEndPoint,
                               advanced(firstEndPoint, oldClose),
                               advanced(below(relative(endPointOf(last), origin), open), newClose)};
    ts_tree_edit(prefix, &appended);
    const Source source = sourceOf(open, text, start, end, newClose);
    TSTree *joined = ts_parser_parse_string(parser, prefix, source.view.constData(), uint32_t(source.view.size()));
    // The prefix kept none of an error's mending from a fresh parse.
    m_chunks[first].mended = ts_node_has_error(ts_tree_root_node(joined));
    includeChanges(prefix, joined, start, lead, end, changed);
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
    const QByteArray wholeClose = closeAfter(index);
    const Source source = sourceOf(whole.open, text, whole.start, end, wholeClose);
    const TSNode root = ts_tree_root_node(whole.tree);
    if (ts_node_is_error(root))
        return;
    // Where the tree starts a member that begins its line, about a chunk's
    // length apart, up to the first error: the chunk that holds it reaches
    // to the end, from the top level. Inside the bodies of members longer
    // than a chunk too, with the items around as the tree has them.
    const auto lead = int64_t(whole.open.size());
    const int64_t origin = int64_t(whole.start) - lead;
    std::vector<Chunk> pieces{{whole.start, whole.point, nullptr, false, whole.open, whole.close, false}};
    const auto consider = [&](TSNode list, TSNode member, TSNode previous, bool inside) {
        const uint32_t memberStart = ts_node_start_byte(member);
        const auto lineStart = uint32_t(source.view.lastIndexOf('\n', memberStart) + 1);
        if (lineStart <= lead || !blank(source.view, lineStart, memberStart) || (!inside && lineStart != memberStart))
            return;
        const auto at = uint32_t(origin + lineStart);
        if (at >= end || at - pieces.back().start < ChunkBytes || end - at < ChunkBytes / 2
            || !opensStatement(m_cuts, text, uint32_t(origin + memberStart)))
            return;
        if (!ts_node_is_null(previous)
            && (ts_node_end_byte(previous) > lineStart || !endsStatement(m_cuts, source.view, ts_node_end_byte(previous))))
            return;
        if (ts_node_is_null(previous) && !endsStatement(m_cuts, text, at))
            return;
        Place place = placeAt(m_cuts, whole.tree, source.view, lineStart);
        if (!ts_node_eq(place.list, list))
            return;
        const Point point{whole.point.row + ts_node_start_point(member).row - uint32_t(whole.open.count('\n')), 0};
        pieces.push_back({at, point, nullptr, false, std::move(place.open), std::move(place.close), false});
    };
    const std::function<bool(TSNode, bool)> walk = [&](TSNode list, bool inside) {
        TSNode previous{};
        for (uint32_t i = 0, count = ts_node_child_count(list); i < count; ++i) {
            const TSNode child = ts_node_child(list, i);
            // An error the parse skipped is an extra too.
            if (ts_node_has_error(child))
                return false;
            if (ts_node_is_extra(child))
                continue;
            if (ts_node_is_named(child)) {
                consider(list, child, previous, inside);
                if (ts_node_end_byte(child) - ts_node_start_byte(child) > ChunkBytes) {
                    // The body it holds, down its longest children.
                    TSNode node = child;
                    for (int down = 0; down < 8 && !ts_node_is_null(node) && !isBody(m_cuts, node); ++down) {
                        TSNode longest{};
                        for (uint32_t j = 0, n = ts_node_child_count(node); j < n; ++j) {
                            const TSNode c = ts_node_child(node, j);
                            if (ts_node_is_null(longest)
                                || ts_node_end_byte(c) - ts_node_start_byte(c)
                                       > ts_node_end_byte(longest) - ts_node_start_byte(longest))
                                longest = c;
                        }
                        node = longest;
                    }
                    if (!ts_node_is_null(node) && isBody(m_cuts, node) && !walk(node, true))
                        return false;
                }
            }
            previous = child;
        }
        return true;
    };
    walk(root, false);
    if (pieces.size() < 2)
        return;
    bool clean = true;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const uint32_t pieceEnd = i + 1 < pieces.size() ? pieces[i + 1].start : end;
        const QByteArray &after = i + 1 < pieces.size() ? pieces[i + 1].close : wholeClose;
        const Source piece = sourceOf(pieces[i].open, text, pieces[i].start, pieceEnd, after);
        pieces[i].tree = ts_parser_parse_string(parser, nullptr, piece.view.constData(), uint32_t(piece.view.size()));
        clean = clean
                && (i == 0
                    || cleanStart(m_cuts, pieces[i].tree, piece.view, pieces[i].start, pieces[i].open,
                                  pieces[i].close, text))
                && (i + 1 == pieces.size()
                    || cleanEnd(m_cuts, pieces[i].tree, piece.view, uint32_t(pieces[i].open.size()), pieces[i].start,
                                pieceEnd, pieces[i + 1].open, pieces[i + 1].close, text));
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
                         const std::function<void(uint32_t, uint32_t, uint32_t, const TSTree *)> &visit) const
{
    auto chunk = std::upper_bound(m_chunks.begin(), m_chunks.end(), start,
                                  [](uint32_t at, const Chunk &c) { return at < c.start; });
    if (chunk != m_chunks.begin())
        --chunk;
    for (; chunk != m_chunks.end() && chunk->start < end; ++chunk) {
        const auto index = size_t(chunk - m_chunks.begin());
        visit(chunk->start, endOf(index), uint32_t(chunk->open.size()), chunk->tree);
    }
}
