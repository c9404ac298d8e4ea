#pragma once

class InspectorRows;
class QWidget;

// The inspector section of "button" nodes: Label, Style, Tint, the
// enabled-when key and, last, the action section.
class ButtonSection
{
public:
    static constexpr auto EnabledWhenCaption = "Enabled when (toggle key, e.g. terms — empty = always)";

    static QWidget *build(const InspectorRows &rows);
};
