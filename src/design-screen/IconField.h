#pragma once

#include <QString>

class InspectorRows;
class QWidget;

// A symbol-name row: a preview of the symbol ("questionmark" while empty),
// the name field that writes on every keystroke, and Browse, which opens the
// icon picker; a picked name is written like typing.
class IconField
{
public:
    static constexpr auto FieldPlaceholder = "Symbol name";
    static constexpr auto BrowseText = "Browse";

    static QWidget *build(const InspectorRows &rows, const QString &caption, const QString &key);
};
