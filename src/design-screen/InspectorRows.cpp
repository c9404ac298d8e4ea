/*
 * Builds caption-and-control rows that edit one prop each. Data runs in a circle: a user's change
 * calls the binding's set, the node reports changed props, and the connection made by followNode
 * reads get and updates the control. Refreshing must not write back, so a row either listens to a
 * signal that only user action emits or blocks signals meanwhile. Connections end with their row,
 * but the closures still use the bindings object, which must live longer. Colours come from a
 * palette copied at construction, so a new theme needs a new InspectorRows.
 */
#include "design-screen/InspectorRows.h"

#include "chrome/SegmentButton.h"
#include "chrome/SymbolIcons.h"
#include "core/TabularDigits.h"
#include "design-screen/ColorWell.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// A number as the slider's label shows it: cut toward zero, held to 64 bits.
qlonglong shownWhole(double value)
{
    if (const std::optional<qint64> whole = InspectorBindings::wholeNumber(value))
        return *whole;
    // What gets here is NaN, an infinity or a number beyond 64 bits. NaN is taken out first
    // because it is not greater than 0 and would otherwise show as the smallest number.
    if (std::isnan(value))
        return 0;
    // So 1e300 shows the largest 64-bit number and negative infinity the smallest.
    return value > 0 ? std::numeric_limits<qlonglong>::max() : std::numeric_limits<qlonglong>::min();
}

int sliderPosition(double value, int lower, int upper)
{
    // Clamping leaves NaN as it is, and converting that to int is undefined.
    if (std::isnan(value))
        return lower;
    // Clamped while still a double, so the conversion to int stays in range. With 0 to 64, 12.9
    // gives 12, 100.7 gives 64 and -5 gives 0.
    return int(std::clamp(std::trunc(value), double(lower), double(upper)));
}

QVBoxLayout *stack(QWidget *row)
{
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

} // namespace

InspectorRows::InspectorRows(const InspectorBindings &bindings, ThemeStore &theme)
    : m_bindings(bindings)
    , m_theme(theme)
    , m_palette(theme.palette())
{
}

QColor InspectorRows::plain() const
{
    return Color::fromHex(m_palette.plain);
}

QColor InspectorRows::accent() const
{
    return Color::fromHex(m_palette.accent);
}

QColor InspectorRows::secondary() const
{
    return Color::withOpacity(plain(), 0.6);
}

// The first call fills the row before any change happens; with no node it is the only one, and the
// row shows its fallbacks. The refresh closures hold plain pointers to children of the row, so the
// row must be the connection's context: deleting it then ends the calls.
template <typename Refresh>
void InspectorRows::followNode(QWidget *row, Refresh refresh) const
{
    refresh();
    if (SpecNode *node = m_bindings.node())
        QObject::connect(node, &SpecNode::propsChanged, row, refresh);
}

QWidget *InspectorRows::caption(const QString &text, QWidget *parent) const
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(SpecTextFonts::font(SpecTextStyle::caption));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(secondary())));
    return label;
}

QWidget *InspectorRows::textFieldRow(const QString &caption, const Binding<QString> &binding) const
{
    auto *row = new QWidget;
    QVBoxLayout *layout = stack(row);
    layout->addWidget(this->caption(caption, row));
    auto *field = new QLineEdit(row);
    field->setAccessibleName(caption);
    field->setFrame(false);
    field->setFont(SpecTextFonts::font(SpecTextStyle::subheadline));
    field->setStyleSheet(
        QStringLiteral("QLineEdit { padding: 8px; border: none; border-radius: 7px;"
                       " background: %1; color: %2; }")
            .arg(InspectorFields::css(Color::withOpacity(plain(), 0.08)), InspectorFields::css(plain())));
    layout->addWidget(field);
    // textEdited is not emitted by setText, so the refresh below can fill the field without
    // causing a write.
    QObject::connect(field, &QLineEdit::textEdited, row, [set = binding.set](const QString &text) { set(text); });
    // Typing comes back here as well, through the props change it causes. Equal text is left alone
    // because setText would also clear the field's own undo history.
    followNode(row, [field, get = binding.get] {
        const QString text = get();
        // Rewriting the focused field would move its cursor while the user types.
        if (field->hasFocus() || field->text() == text)
            return;
        field->setText(text);
    });
    return row;
}

QWidget *InspectorRows::sliderRow(const QString &caption, const Binding<double> &binding, int lower, int upper) const
{
    auto *row = new QWidget;
    QVBoxLayout *layout = stack(row);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(this->caption(caption, row));
    header->addStretch(1);
    auto *value = new QLabel(row);
    value->setObjectName(QStringLiteral("sliderValue"));
    value->setFont(TabularDigits::font(SpecTextFonts::font(SpecTextStyle::caption)));
    value->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(plain())));
    header->addWidget(value);
    layout->addLayout(header);

    auto *slider = new QSlider(Qt::Horizontal, row);
    slider->setAccessibleName(caption);
    // Set before valueChanged is connected: a lower bound above 0 moves the slider at once, and
    // that must not be written to the node.
    slider->setRange(lower, upper);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    // Only the tinted role is set; the others keep following the theme.
    QPalette tinted;
    tinted.setColor(QPalette::Highlight, accent());
    slider->setPalette(tinted);
    layout->addWidget(slider);

    QObject::connect(slider, &QSlider::valueChanged, row, [set = binding.set](int position) { set(position); });
    followNode(row, [slider, value, lower, upper, get = binding.get] {
        const double current = get();
        // The label shows the stored number, not the slider's position, so a value outside the
        // range can still be read.
        value->setText(QString::asprintf("%lld", shownWhole(current)));
        // valueChanged is also emitted by setValue. With a stored 100 and a range of 0 to 64,
        // moving the handle to 64 unblocked would overwrite the 100 with 64.
        const QSignalBlocker quiet(slider);
        slider->setValue(sliderPosition(current, lower, upper));
    });
    return row;
}

QWidget *InspectorRows::colorRow(const QString &caption, const QString &key) const
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(this->caption(caption, row));
    layout->addStretch(1);
    auto *clear = new QToolButton(row);
    clear->setObjectName(QStringLiteral("colorClear"));
    clear->setAccessibleName(QObject::tr("Clear %1").arg(caption));
    clear->setAutoRaise(true);
    clear->setIcon(SymbolIcons::icon(QStringLiteral("xmark.circle"), secondary(), 14));
    layout->addWidget(clear);
    auto *well = new ColorWell(row);
    well->setAccessibleName(caption);
    layout->addWidget(well);

    const Binding<QColor> binding = m_bindings.colorBinding(key);
    // The closures below reach the bindings object itself through this reference, so they do not
    // depend on this InspectorRows staying alive.
    const InspectorBindings &bindings = m_bindings;
    // Clearing removes the key instead of storing a colour. From "red", the props change then
    // hides this button and the well falls back to gray.
    QObject::connect(clear, &QToolButton::clicked, row, [&bindings, key] { bindings.remove(key); });
    QObject::connect(well, &ColorWell::colorPicked, row, [set = binding.set](const QColor &picked) { set(picked); });
    followNode(row, [&bindings, clear, well, key, get = binding.get] {
        const SpecNode *node = bindings.node();
        clear->setVisible(node && InspectorBindings::holdsText(node->props(), key));
        well->setColor(get());
    });
    return row;
}

QWidget *InspectorRows::menuPicker(const QString &caption, const QList<PickerOption> &options,
                                   const Binding<QString> &binding, std::optional<QColor> tint) const
{
    auto *row = new QWidget;
    QVBoxLayout *layout = stack(row);
    layout->addWidget(this->caption(caption, row));
    auto *menu = new QComboBox(row);
    menu->setAccessibleName(caption);
    // The stored word travels as item data, so writing and finding a selection do not depend on
    // the text shown.
    for (const PickerOption &option : options)
        menu->addItem(option.text, option.value);
    if (tint) {
        QPalette tinted;
        tinted.setColor(QPalette::ButtonText, *tint);
        tinted.setColor(QPalette::Text, *tint);
        menu->setPalette(tinted);
    }
    menu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addWidget(menu, 0, Qt::AlignLeft);
    // activated reports a choice by the user; setCurrentIndex in the refresh does not emit it.
    QObject::connect(menu, &QComboBox::activated, row,
                     [menu, set = binding.set](int index) { set(menu->itemData(index).toString()); });
    followNode(row, [menu, get = binding.get] {
        const QSignalBlocker quiet(menu);
        // findData gives -1 for an unknown word, and setting index -1 leaves the menu without a
        // selection.
        menu->setCurrentIndex(menu->findData(get()));
    });
    return row;
}

QWidget *InspectorRows::segmentedPicker(const QString &caption, const QList<PickerOption> &options,
                                        const Binding<QString> &binding) const
{
    auto *row = new QWidget;
    QVBoxLayout *layout = stack(row);
    if (!caption.isEmpty())
        layout->addWidget(this->caption(caption, row));
    auto *segments = new QWidget(row);
    segments->setAccessibleName(caption);
    auto *line = new QHBoxLayout(segments);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    for (const PickerOption &option : options) {
        QToolButton *button = makeSegmentButton(option.text, "inspectorSegment", segments);
        // The click handler and the refresh both read the word from this property, so the button's
        // text may differ from it.
        button->setProperty("optionValue", option.value);
        group->addButton(button);
        line->addWidget(button);
    }
    layout->addWidget(segments);
    // buttonClicked is not emitted by setChecked, so the refresh needs no signal blocker here.
    QObject::connect(group, &QButtonGroup::buttonClicked, row, [set = binding.set](QAbstractButton *button) {
        set(button->property("optionValue").toString());
    });
    followNode(row, [group, get = binding.get] {
        const QString current = get();
        // An exclusive group keeps one button checked; a word outside the
        // options must show none.
        group->setExclusive(false);
        // With the options "leading", "center" and "trailing", a stored "justify" matches none and
        // unchecks all three. While the group is exclusive, unchecking its checked button has no
        // effect.
        for (QAbstractButton *button : group->buttons())
            button->setChecked(button->property("optionValue").toString() == current);
        // Needed again so that the next click unchecks the segment chosen before.
        group->setExclusive(true);
    });
    return row;
}

QList<PickerOption> InspectorRows::pickerOptions(const QStringList &words)
{
    QList<PickerOption> options;
    options.reserve(words.size());
    for (const QString &word : words)
        options.append({word, word});
    return options;
}
