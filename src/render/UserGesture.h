#pragma once

class QWidget;

// Remembers the last click or key press the user made and where, so that a
// page can tell a link the user followed from one that a page's markup or
// script followed by itself (a refresh, a redirect, a scripted click).
class UserGesture
{
public:
    // Generous: a loaded machine can take seconds from the click to the navigation.
    static constexpr int WindowMs = 5000;

    // Starts watching the application's input; once is enough.
    static void watch();
    // True when the user clicked or typed inside `view` within the last WindowMs.
    static bool recentlyIn(const QWidget *view);
};
