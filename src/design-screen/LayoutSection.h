#pragma once

#include <QString>

class InspectorBindings;
class InspectorRows;
class QWidget;

// The generic layout props of every node: inner padding, fill width, size,
// context menu and free position, with Reset position while one is stored.
class LayoutSection
{
public:
    static constexpr auto ContextMenuHelp
        = "Long-press (iOS) or right-click (desktop) on this element to show these actions.";

    static QWidget *build(const InspectorRows &rows);

    // A size field's text written on every keystroke: a positive whole
    // number is stored, anything else removes the key.
    static void setSizeText(const InspectorBindings &bindings, const QString &key, const QString &text);
    // A committed position; text that is no number, or does not fit, writes nothing.
    static bool commitPosition(const InspectorBindings &bindings, const QString &key, const QString &text);
    // Removes "x" and "y" in one write.
    static bool resetPosition(const InspectorBindings &bindings);

private:
    static QWidget *sizeField(const InspectorRows &rows, const QString &caption, const QString &key);
    static QWidget *positionField(const InspectorRows &rows, const QString &caption, const QString &key);
};
