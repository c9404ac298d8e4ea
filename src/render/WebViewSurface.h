#pragma once

// How the web views reach the screen. A web view drawn as a texture puts
// its whole top-level window on OpenGL composition: from then on every
// update of the window, a key in the editor or a caret move, redraws and
// presents all of its pixels, and without a graphics card that is the
// software rasteriser's work (several milliseconds a key at 1180x820).
// Drawn in software, a web view paints into the window's backing store like
// any other widget, and a key repaints only what it changed. The pages
// shown here (cards, markdown, diagrams, previews) are documents, which the
// engine's software compositor draws well.
class WebViewSurface
{
public:
    // Before the first web view is made (main() calls it before the
    // application object); later calls change nothing.
    static void drawInBackingStore();
    // Whether web views are drawn in software into the backing store.
    static bool drawsInBackingStore();
};
