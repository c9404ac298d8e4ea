#pragma once

#include <Qt>

class QWidget;

// How a layout holds an element that hugs its height (a stack, a card, a
// text: its height is what its content needs, it never grows).
//
// Held plainly, a layout cuts such an element to its size hint's height,
// and a wrapping text gives the hint's height at a width of its own, not at
// the width it gets: its lines past the first fell below the cut. Aligned,
// the element keeps the height its width needs, centred in its place as the
// layout centres what cannot grow.
class SpecHug
{
public:
    // The vertical alignment to hold `element` with; none for one that grows.
    static Qt::Alignment vertical(const QWidget *element);
};
