#pragma once

#include "source-editor/HighlightQuery.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct TSParser;
struct TSTree;

// Colours UTF-8 text from a tree-sitter tree of one grammar: a full parse
// once, then incremental re-parses after each edit, each telling which bytes
// need new colours. Offsets are bytes, as in Scintilla and tree-sitter.
class TreeSitterHighlighter
{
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

    // An unknown grammar, or one without a query, colours nothing.
    explicit TreeSitterHighlighter(const QString &grammar);
    ~TreeSitterHighlighter();
    TreeSitterHighlighter(const TreeSitterHighlighter &) = delete;
    TreeSitterHighlighter &operator=(const TreeSitterHighlighter &) = delete;

    bool colours() const { return m_parser && m_query; }

    void parse(const char *text, uint32_t length);
    // Tells the tree about an edit already made to the text.
    void edit(const Edit &edit);
    // Parses the edited text again; returns the byte range whose colours may
    // have changed (the edited bytes and whatever the new tree changed).
    std::pair<uint32_t, uint32_t> reparse(const char *text, uint32_t length);

    // The style of each byte in [start, end): text where nothing is captured;
    // where captures overlap, the inner node, then the later pattern wins.
    std::vector<uint8_t> styles(const char *text, uint32_t start, uint32_t end) const;

private:
    TSParser *m_parser = nullptr;
    TSTree *m_tree = nullptr;
    std::shared_ptr<const HighlightQuery> m_query;
    uint32_t m_dirtyStart = UINT32_MAX;
    uint32_t m_dirtyEnd = 0;
};
