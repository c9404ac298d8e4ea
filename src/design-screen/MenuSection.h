#pragma once

class InspectorRows;
class QWidget;

// The section of "menu" and "popupmenu" nodes: Style (plain or floating);
// a Label for plain menus or the floating help; Icon, Tint and the items.
// Floating means "style" is exactly "floating"; a stored label stays while
// the floating style hides its row.
class MenuSection
{
public:
    static constexpr auto FloatingHelp
        = "Floating: a frosted circular \u22EF button that sits over content. Drag it into position \u2014 see "
          "POSITION below.";

    static QWidget *build(const InspectorRows &rows);
};
