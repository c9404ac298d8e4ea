#pragma once

class QWidget;

// The overlay layer of a rendered screen: widgets laid over the screen's
// host widget, outside the clipping of the containers they belong to. An
// element drawn at an "x"/"y" offset, the selection outline and the resize
// handle live there, kept in place by their renderers.
//
// The host is the nearest ancestor marked as one (the canvas's page, the
// content of a scroll view, which clips it), else the outermost renderer of
// the screen.
class SpecOverlayLayer
{
public:
    // Ranks stack the layer: moved elements by their depth in the tree, the
    // decorations of the selection above them all.
    static constexpr int decorationRank = 1 << 20;

    static void markHost(QWidget *host);
    static QWidget *hostOf(QWidget *renderer);
    // Puts the widget into the host's layer with a rank: above the layer's
    // widgets of its rank or lower, under those of a higher one.
    static void place(QWidget *widget, QWidget *host, int rank);
    // Takes the widget out of the layer (its new owner parents it).
    static void release(QWidget *widget);
    static bool holds(const QWidget *widget, const QWidget *host);
};
