#pragma once

#include <QString>

class InspectorRows;
class QWidget;

// The sections of text fields, links and toggles, cards and stacks.
class InputSections
{
public:
    // "textfield", "input": Placeholder, State key, Secure and, while not
    // secure, Keyboard (a stored keyboard stays while hidden).
    static QWidget *textFieldSection(const InspectorRows &rows);
    // "link" (URL on "url"), "toggle" and "switch" (State key on "key").
    static QWidget *labelAndFieldSection(const InspectorRows &rows, const QString &key, const QString &caption);
    // "card", "group", "box".
    static QWidget *cardSection(const InspectorRows &rows);
    // "vstack", "hstack", "zstack", "v", "h", "z", "scroll", "list".
    static QWidget *stackSection(const InspectorRows &rows);

    // The section for a lower-cased kind, or none.
    static QWidget *forKind(const InspectorRows &rows, const QString &kind);
};
