#pragma once

#include "render/StreamingReveal.h"

#include <QStringList>
#include <QWidget>

#include <functional>

class KeptLayoutLabel;
class QLabel;
class QTimer;

// Live text that reveals itself at a set rate (the agent's live reply). A
// frame timer redraws it at display rate; the clock can be replaced in tests.
class StreamingText : public QWidget
{
    Q_OBJECT

public:
    using Clock = std::function<double()>; // seconds, monotonic

    StreamingText(const QString &text, const QFont &font, const QColor &color, double rate, double maxLag,
                  QWidget *parent = nullptr, Clock clock = {});

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setColor(const QColor &color);
    // Paints the text on a solid background: a change at its end, or a scroll
    // of what holds it, then repaints only what it uncovers.
    void setBackgroundColor(const QColor &color);
    void setTextFont(const QFont &font);
    // Whether the mouse may select the text (it may by default).
    void setSelectable(bool selectable);
    bool isSelectable() const;

    // The text shown now.
    QString visibleText() const;
    // Draws one frame at the clock's time (called by the frame timer).
    void frame();
    QTimer *frameTimer() const { return m_timer; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    // Where each character cluster of the text ends.
    QList<qsizetype> m_clusterEnds;
    qsizetype m_shownClusters = -1; // what the label holds; -1 after a new text
    StreamingReveal m_reveal;
    Clock m_clock;
    // Each frame adds to the text: the label lays out its newest paragraph.
    KeptLayoutLabel *m_label;
    QTimer *m_timer;
};
