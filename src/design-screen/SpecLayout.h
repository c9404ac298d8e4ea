#pragma once

#include <optional>

class QWidget;
class SpecNode;

// Padding, fixed size and full-width stretch of a wrapped element, read
// from "pad", "width", "height" and "fill" (JSON true only).
struct SpecLayout {
    std::optional<double> padding;
    std::optional<double> width;
    std::optional<double> height;
    bool fill = false;

    static SpecLayout of(const SpecNode &node);
    // Padding inside the fixed frame, the fixed frame centred, then the
    // full-width frame; the element itself when nothing applies.
    QWidget *apply(QWidget *element) const;
};
