#include "source-editor/SourceFind.h"

#include <Qsci/qsciscintillabase.h>

#include <QDeadlineTimer>

#include <algorithm>

SourceFind::SourceFind(QsciScintillaBase &view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &SourceFind::step);
}

void SourceFind::start(const QString &term, long from, bool forward)
{
    cancel();
    m_term = term.toUtf8();
    m_from = from;
    m_forward = forward;
    if (m_term.isEmpty()) {
        emit finished(false);
        return;
    }
    plan();
    m_slices.start();
    step();
}

void SourceFind::cancel()
{
    m_slices.stop();
    m_spans.clear();
}

long SourceFind::length() const
{
    return m_view.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
}

void SourceFind::plan()
{
    // Where a match may start: from the origin to the end, then round it.
    m_length = length();
    const long termLength = long(m_term.size());
    const long lastStart = m_length - termLength;
    const long from = std::clamp(m_from, 0L, m_length);
    m_spans.clear();
    if (m_forward) {
        m_spans.push_back({from, lastStart});
        m_spans.push_back({0, std::min(from - 1, lastStart)});
    } else {
        m_spans.push_back({0, from - termLength});
        m_spans.push_back({std::max(0L, from - termLength + 1), lastStart});
    }
}

void SourceFind::step()
{
    if (length() != m_length)
        plan(); // the text changed under a running search: look again
    // Plain text, any case.
    m_view.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, 0UL);
    const QDeadlineTimer slice(SliceMs, Qt::PreciseTimer);
    while (!m_spans.empty()) {
        if (searchSpan(m_spans.front(), slice)) {
            cancel();
            emit finished(true);
            return;
        }
        if (m_spans.front().low <= m_spans.front().high)
            return; // the slice is used up; the rest next turn
        m_spans.pop_front();
    }
    cancel();
    emit finished(false);
}

bool SourceFind::searchSpan(Span &span, const QDeadlineTimer &slice)
{
    const long termLength = long(m_term.size());
    while (span.low <= span.high && !slice.hasExpired()) {
        const long count = std::min(PieceStarts, span.high - span.low + 1);
        // A forward target finds the first match lying wholly inside it, a
        // backward one (start above end) the last: each target reaches one
        // term length past the starts it stands for.
        long targetStart = 0;
        long targetEnd = 0;
        if (m_forward) {
            targetStart = span.low;
            targetEnd = span.low + count - 1 + termLength;
            span.low += count;
        } else {
            targetStart = span.high + termLength;
            targetEnd = span.high - count + 1;
            span.high -= count;
        }
        m_view.SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, static_cast<unsigned long>(targetStart));
        m_view.SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, static_cast<unsigned long>(targetEnd));
        const long at = m_view.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<uintptr_t>(termLength),
                                             m_term.constData());
        if (at >= 0) {
            const long end = m_view.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
            m_view.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(at), end);
            return true;
        }
    }
    return false;
}
