#pragma once

#include <QPointer>

class LaterPass;
class QWidget;

// The screens' enter and leave animations: a fade, optionally with a move in
// from (or out to) an edge of the parent, eased in and out. Under the
// desktop's reduce-motion setting they are instant. A fade takes its pictures
// in passes of `later`, the window's queue of put-off work.
class Transition
{
public:
    enum class Edge { none, top, bottom };

    static constexpr int ShortMs = 200;
    static constexpr int LongMs = 250;

    // Shows `widget` at its current place, coming from `edge`.
    static void enter(LaterPass &later, QWidget *widget, Edge edge, int durationMs);
    // Hides `widget` after it has gone to `edge`; its place is kept.
    static void leave(LaterPass &later, QWidget *widget, Edge edge, int durationMs);
    // Fades out a picture of `widget` where it stands, so the widget itself
    // can be deleted or replaced at once.
    static void fadeOutPicture(QWidget *widget, int durationMs);

    // Gets the next transition of `widget`, hidden, ready while nothing moves
    // (the memory for its picture, and its first drawing), for a large widget
    // that enters at a busy moment; in three passes of `later`, each a turn
    // of its own.
    static void prepare(LaterPass &later, QWidget *widget);

    // Whether an enter or leave runs on `widget` now.
    static bool isRunning(const QWidget *widget);
};
