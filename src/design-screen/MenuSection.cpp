/*
 * Builds the inspector section for menu nodes: a style picker, a part that depends on the style,
 * then the tint and the item list. The picker writes "style" through a string binding, and the
 * form in the middle gets a function that derives its state from the props, plus a builder for its
 * rows. The rows and their bindings are captured by reference and must outlive the section.
 */
#include "design-screen/MenuSection.h"

#include "design-screen/IconField.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorForm.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/ItemsEditor.h"
#include "design/SpecNode.h"

#include <QVBoxLayout>

QWidget *MenuSection::build(const InspectorRows &rows)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("menuSection"));
    layout->addWidget(rows.segmentedPicker(
        QStringLiteral("Style"), InspectorRows::pickerOptions({QStringLiteral("plain"), QStringLiteral("floating")}),
        bindings.stringBinding(QStringLiteral("style"), QStringLiteral("plain"))));
    // The comparison is exact, so a missing style, "Floating" or a value that is no string counts
    // as plain. The builder below uses this same function, which keeps its choice of rows in step
    // with the form's state.
    const auto styleForm = [](const QJsonObject &props) {
        return props.value(QLatin1String("style")) == QJsonValue(QStringLiteral("floating"))
                   ? QStringLiteral("floating")
                   : QString();
    };
    layout->addWidget(new InspectorForm(
        bindings.node(), styleForm,
        [&rows, &bindings, styleForm](QVBoxLayout *column, QWidget *) {
            // Without a node this is false and the plain rows are built.
            const bool floating = bindings.node() && !styleForm(bindings.node()->props()).isEmpty();
            if (floating)
                column->addWidget(InspectorFields::help(QString::fromUtf8(FloatingHelp)));
            else
                column->addWidget(
                    rows.textFieldRow(QStringLiteral("Label"), bindings.stringBinding(QStringLiteral("label"), {})));
            column->addWidget(IconField::build(rows, QStringLiteral("Icon"), QStringLiteral("icon")));
        },
        12));
    layout->addWidget(rows.colorRow(QStringLiteral("Tint"), QStringLiteral("color")));
    layout->addWidget(ItemsEditor::build(rows, QStringLiteral("MENU ITEMS"), QStringLiteral("items")));
    return section;
}
