/*
 * Builds the property rows for text fields, links, toggles, cards and stacks. forKind matches the
 * kind and calls one builder, which makes an empty section, adds rows tied to prop keys and
 * returns the widget without a parent for the caller to place. No values are held here: edits pass
 * through the bindings into the node's props. Row closures keep using the bindings, and the
 * keyboard form also uses the rows object, so both must outlive the widgets.
 */
#include "design-screen/InputSections.h"

#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorChoices.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorForm.h"
#include "design-screen/InspectorRows.h"
#include "design/SpecNode.h"

#include <QVBoxLayout>

namespace {

// The fallback "leading" is shown but not stored: a node without "align" keeps lacking it until a
// segment is clicked.
QWidget *alignPicker(const InspectorRows &rows)
{
    return rows.segmentedPicker(QStringLiteral("Align"), InspectorRows::pickerOptions(InspectorChoices::aligns),
                                rows.bindings().stringBinding(QStringLiteral("align"), QStringLiteral("leading")));
}

} // namespace

QWidget *InputSections::textFieldSection(const InspectorRows &rows)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("textFieldSection"));
    layout->addWidget(
        rows.textFieldRow(QStringLiteral("Placeholder"), bindings.stringBinding(QStringLiteral("placeholder"), {})));
    layout->addWidget(
        rows.textFieldRow(QStringLiteral("State key"), bindings.stringBinding(QStringLiteral("key"), {})));
    layout->addWidget(InspectorFields::toggleRow(rows, QStringLiteral("Secure (password)"), QStringLiteral("secure")));
    // Only the Boolean true hides the keyboard choice.
    const auto secureForm = [](const QJsonObject &props) {
        // Agrees with how the toggle reads the key: a stored 1 or "true" is not a Boolean, so the
        // switch shows off and the form stays empty.
        return props.value(QLatin1String("secure")) == QJsonValue(true) ? QStringLiteral("secure") : QString();
    };
    // Flipping the switch writes "secure", the node reports changed props, and the form text goes
    // from empty to "secure", which makes InspectorForm run the builder again. The reference
    // captures name the objects behind rows and bindings, not locals of this function, so the
    // builder may run after it has returned.
    layout->addWidget(new InspectorForm(
        bindings.node(), secureForm,
        [&rows, secureForm, &bindings](QVBoxLayout *column, QWidget *) {
            // The builder runs for both forms, so the secure one ends here with an empty column.
            if (bindings.node() && !secureForm(bindings.node()->props()).isEmpty())
                return;
            column->addWidget(rows.menuPicker(
                QStringLiteral("Keyboard"), InspectorRows::pickerOptions(InspectorChoices::keyboardKinds),
                bindings.stringBinding(QStringLiteral("keyboard"), QStringLiteral("default")), rows.accent()));
        },
        0));
    return section;
}

QWidget *InputSections::labelAndFieldSection(const InspectorRows &rows, const QString &key, const QString &caption)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("labelAndFieldSection"));
    layout->addWidget(rows.textFieldRow(QStringLiteral("Label"), bindings.stringBinding(QStringLiteral("label"), {})));
    layout->addWidget(rows.textFieldRow(caption, bindings.stringBinding(key, {})));
    return section;
}

QWidget *InputSections::cardSection(const InspectorRows &rows)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("cardSection"));
    layout->addWidget(rows.colorRow(QStringLiteral("Background"), QStringLiteral("background")));
    // The number in each binding is what an absent key shows; the last two are the slider's range.
    // A stored padding of 100 reads "100" with the handle at 64.
    layout->addWidget(
        rows.sliderRow(QStringLiteral("Padding"), bindings.numberBinding(QStringLiteral("padding"), 16), 0, 64));
    layout->addWidget(
        rows.sliderRow(QStringLiteral("Corner radius"), bindings.numberBinding(QStringLiteral("corner"), 12), 0, 48));
    layout->addWidget(
        rows.sliderRow(QStringLiteral("Spacing"), bindings.numberBinding(QStringLiteral("spacing"), 10), 0, 48));
    layout->addWidget(alignPicker(rows));
    return section;
}

QWidget *InputSections::stackSection(const InspectorRows &rows)
{
    const auto [section, layout] = InspectorFields::section(QStringLiteral("stackSection"));
    layout->addWidget(
        rows.sliderRow(QStringLiteral("Spacing"), rows.bindings().numberBinding(QStringLiteral("spacing"), 10), 0, 48));
    layout->addWidget(alignPicker(rows));
    return section;
}

QWidget *InputSections::forKind(const InspectorRows &rows, const QString &kind)
{
    // The comparison is exact, so "VStack" would not match; the kind has to arrive in lower case.
    static const QStringList stacks{"vstack", "hstack", "zstack", "v", "h", "z", "scroll", "list"};
    if (kind == u"textfield" || kind == u"input")
        return textFieldSection(rows);
    if (kind == u"link")
        return labelAndFieldSection(rows, QStringLiteral("url"), QStringLiteral("URL"));
    if (kind == u"toggle" || kind == u"switch")
        return labelAndFieldSection(rows, QStringLiteral("key"), QStringLiteral("State key"));
    if (kind == u"card" || kind == u"group" || kind == u"box")
        return cardSection(rows);
    if (stacks.contains(kind))
        return stackSection(rows);
    // Null lets the caller put its own text in place of a section.
    return nullptr;
}
