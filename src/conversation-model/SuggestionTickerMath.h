#pragma once

#include "runtime/SuggestedAction.h"

#include <QList>

// Where the suggestion ticker's chip row stands at a moment: the chips cross
// the band at 16 points a second from its right edge until the row's trailing
// edge has left on the left, and then the next pass starts. Without
// suggestions from the agent each pass shows the next page of examples.
class SuggestionTickerMath
{
public:
    static constexpr double Speed = 16.0; // points per second
    static constexpr int MaxShown = 4; // of five or more suggestions

    struct Frame
    {
        qint64 pass = 0;
        double offset = 0; // of the row's leading edge from the band's left edge
    };

    // `elapsed` seconds since the ticker's clock started (negative counts as
    // 0), a chip row `chipsWidth` wide (0 while not yet measured), a band
    // `bandWidth` wide.
    static Frame frame(double elapsed, double chipsWidth, double bandWidth);
    // The chips of a pass: the agent's (the first four of five or more), or
    // the example page of the pass when it suggested nothing.
    static QList<SuggestedAction> chips(const QList<SuggestedAction> &suggestions, qint64 pass);
    static QList<QList<SuggestedAction>> fallbackPages();
};
