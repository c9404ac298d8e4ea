/*
 * Makes the small styled widgets that inspector sections are put together from. The functions
 * create a widget, set its font and colours and hand it back, in most cases without a parent, so
 * the layout it is added to takes it over. Colours are written into style sheets or palettes at
 * build time, so a new theme needs new widgets. toggleRow is the one piece that stays tied to the
 * node, through a binding.
 */
#include "design-screen/InspectorFields.h"

#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "theme/Color.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Alpha goes out as a fraction with three decimals: opaque red becomes "rgba(255, 0, 0, 1.000)".
// These arg() calls ignore the user's locale, so the decimal sign stays a point.
QString InspectorFields::css(const QColor &colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF(), 0, 'f', 3);
}

// The column belongs to the widget, so deleting the widget frees both; until it is placed under a
// parent, the caller owns it.
InspectorFields::Section InspectorFields::section(const QString &objectName)
{
    auto *widget = new QWidget;
    widget->setObjectName(objectName);
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    return {widget, column};
}

QLineEdit *InspectorFields::field(const InspectorRows &rows, int padding, int corner, const QFont &font,
                                  QWidget *parent)
{
    auto *line = new QLineEdit(parent);
    line->setFrame(false);
    line->setFont(font);
    line->setStyleSheet(QStringLiteral("QLineEdit { padding: %1px; border: none; border-radius: %2px;"
                                       " background: %3; color: %4; }")
                            .arg(padding)
                            .arg(corner)
                            .arg(css(Color::withOpacity(rows.plain(), 0.08)), css(rows.plain())));
    return line;
}

// Takes over the field: whatever parent it had, it becomes a child of the block and is deleted
// with it.
QWidget *InspectorFields::captioned(const InspectorRows &rows, const QString &caption, QWidget *field)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(rows.caption(caption, block));
    field->setParent(block);
    field->setAccessibleName(caption);
    column->addWidget(field);
    return block;
}

QLabel *InspectorFields::heading(const InspectorRows &rows, const QString &text, int paddingAbove)
{
    auto *label = new QLabel(text);
    // Text such as "<b>" is shown as written instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(SpecTextFonts::font(SpecTextStyle::caption2, SpecFontWeight::bold));
    label->setStyleSheet(QStringLiteral("color: %1; padding-top: %2px;").arg(css(rows.secondary())).arg(paddingAbove));
    return label;
}

QLabel *InspectorFields::help(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(SpecTextFonts::font(SpecTextStyle::caption2));
    // The gray is fixed, not taken from the palette, which is why this function needs no rows
    // object.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(css(Color::withOpacity(QColor(Qt::gray), 0.7))));
    return label;
}

QWidget *InspectorFields::toggleRow(const InspectorRows &rows, const QString &title, const QString &key)
{
    auto *toggle = new QCheckBox(title);
    toggle->setAccessibleName(title);
    toggle->setFont(SpecTextFonts::font(SpecTextStyle::subheadline));
    QPalette tinted = toggle->palette();
    tinted.setColor(QPalette::Highlight, rows.accent());
    tinted.setColor(QPalette::WindowText, rows.plain());
    toggle->setPalette(tinted);
    const Binding<bool> binding = rows.bindings().boolBinding(key);
    // toggled is emitted for changes made in code as well as clicks, so refresh has to block it.
    // Otherwise a props change from elsewhere would flip the box, call set and be recorded as a
    // further edit.
    QObject::connect(toggle, &QCheckBox::toggled, toggle, [set = binding.set](bool on) { set(on); });
    const auto refresh = [toggle, get = binding.get] {
        const QSignalBlocker quiet(toggle); // showing a value writes nothing
        toggle->setChecked(get());
    };
    refresh();
    // With the toggle as context the connection ends when it is deleted, so refresh cannot run on
    // a dead pointer.
    if (SpecNode *node = rows.bindings().node())
        QObject::connect(node, &SpecNode::propsChanged, toggle, refresh);
    return toggle;
}
