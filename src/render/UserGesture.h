#pragma once

class QWidget;

// Remembers the last click or key press the user made and where, so that a
// page can tell a link the user followed from one that a page's markup or
// script followed by itself (a refresh, a redirect, a scripted click).
class UserGesture
{
public:
    static constexpr int WindowMs = 1500;

    // Starts watching the application's input; once is enough.
    static void watch();
    // True when the user clicked or typed inside `view` within the last WindowMs.
    static bool recentlyIn(const QWidget *view);
};
