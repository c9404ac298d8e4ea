#pragma once

#include "notebooks/Notebook.h"

#include <QString>

// What a cell's output panel shows: the output text up to ShownLines lines
// and ShownChars characters, and when that cut it, a note with the size of
// the whole. A text label lays out every line it holds at once, so a
// printout of megabytes would hold the window for many seconds; the
// notebook itself keeps every output whole and saves it so.
class OutputPreview
{
public:
    static constexpr int ShownLines = 200;
    static constexpr qsizetype ShownChars = 12000;
    static constexpr auto CutNote = "⋯ Output cut here: %1 in all. The notebook keeps all of it.";

    // The cell's display text (Notebook::Cell::outputText), cut.
    static OutputPreview of(const Notebook::Cell &cell);
    // Any text, cut the same way.
    static OutputPreview of(const QString &text);

    // What to show, the note included when the text was cut.
    QString shown() const;
    bool isCut() const { return m_cut; }
    bool isEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
    bool m_cut = false;
    qsizetype m_totalChars = 0;
};
