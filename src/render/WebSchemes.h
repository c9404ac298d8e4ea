#pragma once

#include <QString>

// The URL schemes of the app's web views. Chromium only learns of a scheme
// that is registered before the application object exists, so the program's
// main() (and the test main) calls registerSchemes() first.
class WebSchemes
{
public:
    // Links that are commands for the host screen, never navigation.
    static constexpr auto Command = "vantle";
    // Pages too large to hand to setHtml, served from memory.
    static constexpr auto Page = "vantle-page";

    // Registers both schemes with Qt WebEngine; safe to call more than once,
    // but only before the QApplication is made.
    static void registerSchemes();
    static bool registered();
};
