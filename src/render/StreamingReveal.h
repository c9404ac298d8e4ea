#pragma once

#include <QtGlobal>

// The clock arithmetic of streaming text: how many characters of a growing
// text to show at each frame so that bursts read as a steady flow at `rate`
// characters per second, never more than `maxLag` seconds behind the text.
// Times are seconds on any monotonic clock. Pure and headless.
class StreamingReveal
{
public:
    StreamingReveal(double rate, double maxLag, double createdAt);

    // One frame at `now` for a text of `count` characters: returns how many
    // to show now, and moves the state so the next frame shows more.
    qsizetype advance(qsizetype count, double now);
    // The text was replaced by one of `count` characters.
    void textChanged(qsizetype count);
    // The text lost its beginning and goes on as before, now `count` long:
    // as many characters stay shown (all of it when it is shorter), where
    // textChanged would start a shorter one again from nothing.
    void frontDropped(qsizetype count);

    qsizetype shown() const { return m_shown; }
    double lastAdvance() const { return m_last; }
    // Characters that may stay hidden (maxLag × rate, truncated).
    qsizetype allowedBacklog() const;

private:
    double m_rate;
    double m_maxLag;
    qsizetype m_shown = 0;
    double m_last;
};
