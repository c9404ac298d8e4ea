#pragma once

#include <optional>

class QLayout;

// The same padding on all four edges, when there is one.
struct OptionalPadding {
    std::optional<double> p;

    // The padding as the layout's margins; none leaves them at zero.
    void apply(QLayout *layout) const;
};
