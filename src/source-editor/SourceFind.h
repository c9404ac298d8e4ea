#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <deque>

class QsciScintillaBase;

// Finds a term in the editor's document as plain text in any case, round the
// document's end, and selects the match. Scintilla's own search runs for a
// few milliseconds per turn of the event loop (searching in any case takes
// some 16 ms a megabyte), so that looking through a log of hundreds of
// megabytes in vain never holds the window; what is found in the first
// slice (a small file) is selected before start returns.
class SourceFind : public QObject
{
    Q_OBJECT

public:
    // How long one turn searches, and how many match starts one call of
    // Scintilla's search looks at.
    static constexpr int SliceMs = 8;
    static constexpr long PieceStarts = 64 * 1024;

    explicit SourceFind(QsciScintillaBase &view, QObject *parent = nullptr);

    // Searches forward from `from` (the first match starting there or later)
    // or backward (the last match ending there or earlier); a search still
    // running is dropped.
    void start(const QString &term, long from, bool forward);
    void cancel();
    bool running() const { return m_slices.isActive(); }

signals:
    // Once per search that was not dropped; a match is selected by then.
    void finished(bool found);

private:
    // Match starts still to look at, low and high inclusive.
    struct Span
    {
        long low;
        long high;
    };

    void plan();
    void step();
    bool searchSpan(Span &span, const QDeadlineTimer &slice);
    long length() const;

    QsciScintillaBase &m_view;
    QByteArray m_term;
    long m_from = 0;
    bool m_forward = true;
    long m_length = 0;
    std::deque<Span> m_spans;
    QTimer m_slices;
};
