/*
 * Assembles the inspector section for a button node from the shared row builders, top to bottom in
 * the order the rows are added. The text and style rows work through string bindings on the node's
 * props, while the action gets a widget of its own because its field changes with the kind.
 */
#include "design-screen/ButtonSection.h"

#include "design-screen/ActionSection.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorChoices.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorRows.h"

#include <QVBoxLayout>
#include <QWidget>

QWidget *ButtonSection::build(const InspectorRows &rows)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("buttonSection"));
    layout->addWidget(rows.textFieldRow(QStringLiteral("Label"), bindings.stringBinding(QStringLiteral("label"), {})));
    layout->addWidget(rows.segmentedPicker(QStringLiteral("Style"),
                                           InspectorRows::pickerOptions(InspectorChoices::buttonStyles),
                                           bindings.stringBinding(QStringLiteral("style"), QStringLiteral("filled"))));
    layout->addWidget(rows.colorRow(QStringLiteral("Tint"), QStringLiteral("color")));
    layout->addWidget(rows.textFieldRow(QString::fromUtf8(EnabledWhenCaption),
                                        bindings.stringBinding(QStringLiteral("enabledWhen"), {})));
    // ActionSection keeps a reference to rows, so rows must outlive the returned section.
    layout->addWidget(new ActionSection(rows, section));
    return section;
}
