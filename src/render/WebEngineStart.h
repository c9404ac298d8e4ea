#pragma once

// When the web engine starts: with the first web page, not with the program.
// Chromium, its helper processes and the OpenGL context that every web view
// shares with it cost a start a third of a second and a few hundred
// megabytes; a window showing no web page needs none of them.
//
// Qt makes the shared context as the application object is made, and so
// does the engine's own start-up routine, unless one is already set. The
// program's main() (and the test main) calls putOffSharedContext() before
// the application object: it sets a context that is made only when
// ensureStarted() runs, which every web page does before it is made.
class WebEngineStart
{
public:
    // Before the application object; safe to call more than once.
    static void putOffSharedContext();
    // Makes the shared context, once, when it was put off.
    static void ensureStarted();
};
