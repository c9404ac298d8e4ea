#pragma once

#include "source-editor/TreeSitterHighlighter.h"

#include <QByteArray>

#include <atomic>

#include <cstdint>
#include <functional>
#include <vector>

struct TSParser;
struct TSTree;

// The syntax trees of one document: its text cut into chunks, each a run of
// whole top-level statements with a tree of its own whose offsets count from
// the chunk's start. An edit goes into the chunk it falls in, so a re-parse
// walks that chunk's statements instead of the whole file's. (tree-sitter
// reuses little of a long run of statements: each reduction of the
// repetition is made where the parse table also lists a shift, which marks
// the node fragile, so a re-parse walks every statement after the edit.)
//
// A cut lies only where a full parse would start a statement afresh: at a
// top-level statement beginning at column 0 of its line with what can only
// start one (for C, Go and Rust, a name, a preprocessor line or an
// attribute; for JavaScript and TypeScript, a name that is no operator word,
// after a statement ended by its semicolon or a closing brace, as a
// statement without one may run on into the line below), in a tree without
// errors. A re-parsed chunk is joined with the chunk above when its first
// statement holds an error or its first line no longer starts one (an
// `else:` typed below an `if`, an indented or joined line), and with the
// chunks below when it holds an error anywhere or its last line runs on (an
// unclosed string, comment or bracket, a backslash, a script's statement
// left open): tree-sitter mends an error in the light of what follows, so
// an error's chunk reaches to the end of the file until the error is gone. Then the chunk is parsed again, so that the
// colours stay those of a full parse. A chunk grown well past the usual
// size is cut again where its tree allows.
//
// A file that is one big item (C++ in a namespace or `extern "C"`, a Java
// or C# class, a Rust impl block, a script inside a function called at
// once, a class) is cut inside the item's body too, at members that begin a
// line of their own. A chunk inside such bodies is parsed with the opening
// lines of the items it lies in ahead of its bytes and their closing text
// after them, so that its members parse as they do in the whole file; a
// chunk whose items hold an error, or whose items' opening or closing no
// longer read as they did, is joined back to the chunk at the top level
// above it.
//
// Grammars whose statements cannot be told apart this way keep the whole
// text in one chunk. Not thread-safe: each thread keeps its own copy.
class SyntaxChunks
{
public:
    using Edit = TreeSitterHighlighter::Edit;
    using Range = TreeSitterHighlighter::Range;

    // How a grammar's text is cut at its top-level statements; none: it stays whole.
    // items: declarations, also cut inside namespace and class bodies.
    enum class Cuts { none, python, declarations, items, javascript };
    static Cuts cutsFor(const QString &grammar);

    SyntaxChunks() = default;
    SyntaxChunks(SyntaxChunks &&other) noexcept;
    SyntaxChunks &operator=(SyntaxChunks &&other) noexcept;
    SyntaxChunks(const SyntaxChunks &) = delete;
    SyntaxChunks &operator=(const SyntaxChunks &) = delete;
    ~SyntaxChunks();

    // One chunk holding `tree`, the tree of `text`; later re-parses cut it
    // as `cuts` says.
    SyntaxChunks(TSTree *tree, const QByteArray &text, Cuts cuts);
    // The chunks of a first parse of `text`, cut as `cuts` says where a line
    // could start a statement. Chunks that take the tree of a whole parse to
    // cut (a file that is one big item) are left for the next re-parse, so
    // that the first colours cost one parse.
    static SyntaxChunks parsed(TSParser *parser, const QByteArray &text, Cuts cuts);
    // The same chunks with copies of their trees, for another thread.
    SyntaxChunks copy() const;
    // Hands over the trees, leaving no chunks.
    std::vector<TSTree *> takeTrees();

    // Tells the trees about an edit of the text. An edit across chunks joins them.
    void edit(const Edit &edit);
    // Parses the edited chunks of `text` again (the text the edits made),
    // joining and cutting chunks as their trees say; gives the bytes whose
    // structure differs.
    Range reparse(TSParser *parser, const QByteArray &text);

    // Calls `visit` with each chunk that overlaps [start, end): its first
    // byte, the byte after it, its tree and where in the tree its first byte
    // lies (after the opening lines of the items it is inside).
    void visit(uint32_t start, uint32_t end,
               const std::function<void(uint32_t chunkStart, uint32_t chunkEnd, uint32_t lead, const TSTree *tree)>
                   &visit) const;
    int count() const { return int(m_chunks.size()); }
    // Whether a tree holds an error a parse mended from an old tree.
    bool mended() const;
    // Parses the chunks whose trees hold such an error afresh, so that their
    // colours are a full parse's; gives up when `stop` is set, leaving the
    // rest for later. Gives the bytes whose structure differs.
    Range parseMendedAfresh(TSParser *parser, const QByteArray &text, const std::atomic<bool> &stop);
    // A first parse left chunks too long to cut yet: the next re-parse,
    // with edits or without, cuts them.
    bool uncut() const { return m_uncut; }

private:
    struct Chunk
    {
        uint32_t start = 0;
        TreeSitterHighlighter::Point point; // where the chunk starts: column 0 but while an edit joins lines
        TSTree *tree = nullptr;
        bool edited = false;
        // The items the chunk starts inside, outermost first: their opening
        // lines, parsed ahead of its bytes, and their closing text, parsed
        // after the bytes of the chunk above. Empty at the top level.
        QByteArray open;
        QByteArray close;
        // The tree holds an error mended by a parse that reused an old tree's
        // nodes, which may mend it otherwise than a full parse does.
        bool mended = false;
    };

    uint32_t endOf(size_t index) const;
    TreeSitterHighlighter::Point endPointOf(size_t index) const;
    // The closing text the chunk's parse reads after its bytes.
    QByteArray closeAfter(size_t index) const;
    // The chunk's tree parsed again from `old` (or afresh), with the
    // items' opening and closing around its bytes.
    TSTree *parseChunk(TSParser *parser, const TSTree *old, size_t index, const QByteArray &text) const;
    bool startsClean(size_t index, const QByteArray &text) const;
    bool endsClean(size_t index, const QByteArray &text) const;
    // The chunk above to join an unclean start to.
    size_t joinBackTo(size_t index) const;
    // Gives the chunk the items of the chunk it replaces at the same byte.
    void takeItems(size_t index, const Chunk &from);
    void join(size_t first, size_t last, TSParser *parser, const QByteArray &text, Range &changed);
    // Joins the chunk with its neighbours until its edges lie where a full
    // parse would start statements; `index` is then the joined chunk's.
    void joinAtEdges(size_t &index, TSParser *parser, const QByteArray &text, Range &changed);
    void cut(size_t index, TSParser *parser, const QByteArray &text);
    // Cuts every chunk grown well past the usual size.
    void cutLong(TSParser *parser, const QByteArray &text);

    std::vector<Chunk> m_chunks;
    uint32_t m_size = 0;
    TreeSitterHighlighter::Point m_end;
    Cuts m_cuts = Cuts::none;
    // While a first parse runs: long chunks are left uncut.
    bool m_firstParse = false;
    bool m_uncut = false;
};
