/*
 * Assembles the inspector rows that edit a text element's wording and look, top to bottom in one
 * section widget. It keeps no state: the row factory supplies the widgets and the accent, and its
 * bindings tie the first four rows to string props by key.
 */
#include "design-screen/TextSection.h"

#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorChoices.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorRows.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *TextSection::build(const InspectorRows &rows)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("textSection"));
    // The key must match the prop's name in the node; the empty second value leaves this row
    // without a preset word, unlike the pickers below.
    layout->addWidget(rows.textFieldRow(QStringLiteral("Text"), bindings.stringBinding(QStringLiteral("text"), {})));
    layout->addWidget(rows.menuPicker(QStringLiteral("Font"), InspectorRows::pickerOptions(InspectorChoices::fonts),
                                      bindings.stringBinding(QStringLiteral("font"), QStringLiteral("body")),
                                      rows.accent()));
    layout->addWidget(rows.menuPicker(QStringLiteral("Weight"),
                                      InspectorRows::pickerOptions(InspectorChoices::weights),
                                      bindings.stringBinding(QStringLiteral("weight"), QStringLiteral("regular")),
                                      rows.accent()));
    layout->addWidget(rows.segmentedPicker(QStringLiteral("Align"),
                                           InspectorRows::pickerOptions(InspectorChoices::aligns),
                                           bindings.stringBinding(QStringLiteral("align"), QStringLiteral("leading"))));
    // Takes the prop's key directly instead of a string binding.
    layout->addWidget(rows.colorRow(QStringLiteral("Color"), QStringLiteral("color")));
    return section;
}
