#pragma once

class InspectorRows;
class QWidget;

// The inspector section of "text" and "label" nodes: Text, Font, Weight,
// Align and Color.
class TextSection
{
public:
    static QWidget *build(const InspectorRows &rows);
};
