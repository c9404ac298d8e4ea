#pragma once

#include "source-editor/HighlightQuery.h"

#include <QByteArray>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class SyntaxChunks;
struct TSParser;
struct TSTree;

// Colours UTF-8 text from tree-sitter trees of one grammar: a full parse
// once, on a worker thread (parseLater, as the editor first shows the text,
// which is plain until it lands) or on the calling thread (parse), then each
// edit is applied to the trees at once and the text parsed again on the
// worker. Python, C, C++, Go, Rust, Java, C#, JavaScript and TypeScript
// text is cut into chunks of top-level statements (and of the members of a
// namespace's or a class's body) with a tree each (SyntaxChunks), so that a
// re-parse walks only the chunks an edit touched; other grammars keep
// one tree, whose re-parse costs about as much as the file is long. Either
// way a re-parse never runs on the window's thread: until it lands, colours
// come from the edited trees, which already hold the typed text in their
// tokens. When it lands, treeChanged names the bytes whose colours may
// differ. A re-parse that leaves an error reused the old trees' nodes, which
// may mend it otherwise than a full parse: that chunk is then parsed afresh
// on the worker, until an edit comes, which goes first. The worker keeps its
// own copy of the text and of the trees and is handed the edits, so a
// keystroke copies only what it typed. Offsets are bytes, as in Scintilla
// and tree-sitter.
class TreeSitterHighlighter : public QObject
{
    Q_OBJECT

public:
    struct Point
    {
        uint32_t row = 0;
        uint32_t column = 0; // bytes from the line start
    };
    struct Edit
    {
        uint32_t startByte = 0;
        uint32_t oldEndByte = 0;
        uint32_t newEndByte = 0;
        Point start;
        Point oldEnd;
        Point newEnd;
    };
    struct Range
    {
        uint32_t start = UINT32_MAX;
        uint32_t end = 0;
        bool empty() const { return end <= start; }
        void include(uint32_t from, uint32_t to);
        // Where the range lies after `edit` was made to the text it is in.
        Range after(const Edit &edit) const;
    };
    // An unknown grammar, or one without a query, colours nothing.
    explicit TreeSitterHighlighter(const QString &grammar, QObject *parent = nullptr);
    ~TreeSitterHighlighter() override;

    bool colours() const { return m_parser && m_query; }
    // No edit waits for its re-parse and no error for its fresh parse: the
    // colours are those of a full parse.
    bool settled() const;

    void parse(const DocumentBytes &text);
    // Parses on the worker, cutting the text into chunks as it goes; no
    // colours until treeChanged names the whole text. Edits may follow at once.
    void parseLater(const QByteArray &text);
    // How many trees hold the text: one, until a re-parse cuts Python text
    // at its top-level statements.
    int trees() const;
    // Tells the tree about an edit just made to the text: the bytes from
    // startByte to oldEndByte were replaced by `inserted`. A re-parse follows
    // once the window's thread is free again.
    void edit(const Edit &edit, QByteArrayView inserted);

    // The style of each byte in [start, end) of the text: text where nothing
    // is captured; where captures overlap, the inner node, then the later
    // pattern wins.
    std::vector<uint8_t> styles(const DocumentBytes &text, uint32_t start, uint32_t end) const;

signals:
    // A re-parse landed: colours in [start, end) may have changed.
    void treeChanged(uint32_t start, uint32_t end);
    void settledChanged();

private:
    struct Reparsed;
    struct Worker;
    // An edit the worker has not been handed yet, with the bytes it wrote.
    struct PendingEdit
    {
        Edit edit;
        QByteArray inserted;
    };

    // Drops the trees and whatever re-parse is running, for a new text.
    void startAfresh();
    void startReparse();
    // On the worker: the trees that hold an error a re-parse mended from
    // the old trees are parsed afresh, until an edit comes.
    void startMending();
    // On the worker: the edits applied to its text and trees and the text
    // parsed again, or parsed for the first time (cut as `grammar` is); the
    // bytes whose colours may have changed.
    static Range reparseOnWorker(TSParser *parser, Worker &worker, const std::vector<PendingEdit> &edits,
                                 const QString &grammar);
    void landReparse();

    std::shared_ptr<TSParser> m_parser;
    std::shared_ptr<const HighlightQuery> m_query;
    QString m_grammar;
    // The worker's copy of the text and of the trees as of the last
    // re-parse; only the running re-parse touches it.
    std::shared_ptr<Worker> m_worker;
    // Edits of the text the worker has not been handed yet.
    std::vector<PendingEdit> m_pendingEdits;
    // The window's trees, edited with each keystroke until a re-parse lands.
    std::unique_ptr<SyntaxChunks> m_trees;
    // Trees replaced by a re-parse, freed by the next one on its worker.
    std::vector<TSTree *> m_oldTrees;
    // Bumped by a full parse, so that a re-parse started before it is dropped.
    int m_generation = 0;
    // Edits made since the last re-parse started, and the bytes they touched.
    bool m_needsReparse = false;
    Range m_touchedSinceParse;
    // While a re-parse runs: the bytes its edits touched, and the edits made
    // since it started, which its trees must still be told about.
    bool m_parsing = false;
    // The running re-parse has no edits: it only cuts what the first parse
    // left whole, which changes no colour.
    bool m_cutting = false;
    // The running job parses mended trees afresh.
    bool m_mending = false;
    Range m_touchedByParse;
    std::vector<Edit> m_editsSinceParse;
    QFutureWatcher<std::shared_ptr<Reparsed>> m_watcher;
};
