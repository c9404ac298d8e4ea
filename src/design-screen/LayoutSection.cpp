/*
 * Builds the inspector section for a node's padding, fill, size, context menu and position, and
 * writes edits back through the bindings. Size fields write while the user types; position fields
 * write when editing finishes and then show the stored value again. Both kinds refresh on the
 * node's propsChanged signal but leave a focused field alone, so typing is not overwritten. The
 * callbacks hold the rows' bindings by reference, so the rows and their bindings must outlive the
 * widgets built here.
 */
#include "design-screen/LayoutSection.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorForm.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/ItemsEditor.h"
#include "design-screen/LayoutFields.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit *layoutField(const InspectorRows &rows)
{
    return InspectorFields::field(rows, 8, 7, SpecTextFonts::font(SpecTextStyle::subheadline));
}

// Equal stretch factors give both widgets the same share of the width. The line has no parent
// until the caller adds it to a layout.
QHBoxLayout *pairLine(QWidget *first, QWidget *second)
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(first, 1);
    line->addWidget(second, 1);
    return line;
}

} // namespace

void LayoutSection::setSizeText(const InspectorBindings &bindings, const QString &key, const QString &text)
{
    if (const auto size = LayoutFields::sizeValue(text))
        bindings.write(key, *size);
    else
        bindings.remove(key);
}

bool LayoutSection::commitPosition(const InspectorBindings &bindings, const QString &key, const QString &text)
{
    const auto position = LayoutFields::positionValue(text, QLocale());
    // Text that does not parse stops at the first operand, so write is not called; otherwise the
    // result is whatever write reports.
    return position && bindings.write(key, *position);
}

// Both keys go in a single setProps call, so no state with only one coordinate is ever set on the
// node. The store is told of the edit after the props have changed. Without a node, or with one
// outside the document, nothing is touched and the result is false.
bool LayoutSection::resetPosition(const InspectorBindings &bindings)
{
    SpecNode *node = bindings.node();
    if (!node || !bindings.isInDocument())
        return false;
    node->setProps(LayoutFields::withoutPosition(node->props()));
    bindings.store().noteEdit();
    return true;
}

QWidget *LayoutSection::sizeField(const InspectorRows &rows, const QString &caption, const QString &key)
{
    const InspectorBindings &bindings = rows.bindings();
    QLineEdit *field = layoutField(rows);
    field->setObjectName(key + QStringLiteral("Field"));
    field->setPlaceholderText(QStringLiteral("auto"));
    // textEdited fires for the user's typing but not for setText, so the refresh below cannot
    // write its own text back to the node.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [&bindings, key](const QString &text) { setSizeText(bindings, key, text); });
    // Typing "12x" removes the key, which would make the shown text empty; the focus test keeps
    // the half-typed text in place. Comparing the texts first avoids a needless setText, which
    // would move the cursor.
    const auto refresh = [&bindings, field, key] {
        const QString shown = bindings.node() ? LayoutFields::sizeText(bindings.node()->props().value(key)) : QString();
        if (!field->hasFocus() && field->text() != shown)
            field->setText(shown);
    };
    refresh();
    // The field is the context object, so the connection ends when the field is destroyed.
    if (SpecNode *node = bindings.node())
        QObject::connect(node, &SpecNode::propsChanged, field, refresh);
    return InspectorFields::captioned(rows, caption, field);
}

QWidget *LayoutSection::positionField(const InspectorRows &rows, const QString &caption, const QString &key)
{
    const InspectorBindings &bindings = rows.bindings();
    QLineEdit *field = layoutField(rows);
    field->setObjectName(key + QStringLiteral("Field"));
    field->setPlaceholderText(QStringLiteral("0"));
    // A missing node is passed on as a null value, which positionText shows as "0". The locale is
    // taken anew on each refresh, as it is on each commit, so shown text and parsed text follow
    // the same number format.
    const auto refresh = [&bindings, field, key] {
        const QString shown = LayoutFields::positionText(
            bindings.node() ? bindings.node()->props().value(key) : QJsonValue(), QLocale());
        if (!field->hasFocus() && field->text() != shown)
            field->setText(shown);
    };
    // The position waits for the end of editing, because partial input such as "-" is not yet a
    // number. Committing "3.7" stores 3 and the field then shows 3; committing "abc" writes
    // nothing and the old value returns. The handler copies refresh, which is a local of this
    // method.
    QObject::connect(field, &QLineEdit::editingFinished, field, [&bindings, field, key, refresh] {
        commitPosition(bindings, key, field->text());
        // Show what is stored (a cut fraction, or the old value after text that is no number).
        field->clearFocus();
        // Has to follow clearFocus, since refresh skips a field that still has the focus.
        refresh();
    });
    refresh();
    if (SpecNode *node = bindings.node())
        QObject::connect(node, &SpecNode::propsChanged, field, refresh);
    return InspectorFields::captioned(rows, caption, field);
}

QWidget *LayoutSection::build(const InspectorRows &rows)
{
    const InspectorBindings &bindings = rows.bindings();
    const auto [section, layout] = InspectorFields::section(QStringLiteral("layoutSection"));
    layout->addWidget(InspectorFields::heading(rows, QStringLiteral("LAYOUT")));
    layout->addWidget(
        rows.sliderRow(QStringLiteral("Inner padding"), bindings.numberBinding(QStringLiteral("pad"), 0), 0, 64));
    layout->addWidget(InspectorFields::toggleRow(rows, QStringLiteral("Fill width"), QStringLiteral("fill")));
    layout->addWidget(InspectorFields::heading(rows, QStringLiteral("SIZE"), 4));
    layout->addWidget(InspectorFields::help(QStringLiteral("Points; leave empty for automatic sizing.")));
    layout->addLayout(pairLine(sizeField(rows, QStringLiteral("Width"), QStringLiteral("width")),
                               sizeField(rows, QStringLiteral("Height"), QStringLiteral("height"))));
    layout->addWidget(InspectorFields::heading(rows, QStringLiteral("CONTEXT MENU"), 4));
    layout->addWidget(InspectorFields::help(QString::fromUtf8(ContextMenuHelp)));
    layout->addWidget(ItemsEditor::build(rows, QStringLiteral("ITEMS"), QStringLiteral("contextMenu")));
    layout->addWidget(InspectorFields::heading(rows, QStringLiteral("POSITION"), 4));
    layout->addWidget(
        InspectorFields::help(QStringLiteral("Tip: tap to select, then drag the element to move it freely.")));
    layout->addLayout(pairLine(positionField(rows, QStringLiteral("X"), QStringLiteral("x")),
                               positionField(rows, QStringLiteral("Y"), QStringLiteral("y"))));
    // The result tells only whether a position is stored, not which one: moving x from 10 to 20
    // gives "placed" both times, while removing both keys gives an empty string.
    const auto positionForm = [](const QJsonObject &props) {
        return LayoutFields::hasPosition(props) ? QStringLiteral("placed") : QString();
    };
    layout->addWidget(new InspectorForm(
        bindings.node(), positionForm,
        [&rows, &bindings, positionForm](QVBoxLayout *column, QWidget *parent) {
            // Without a node or a stored position the column stays empty, so the button is there
            // only when it has something to remove.
            if (!bindings.node() || positionForm(bindings.node()->props()).isEmpty())
                return;
            auto *reset = new QToolButton(parent);
            reset->setObjectName(QStringLiteral("resetPosition"));
            reset->setText(QStringLiteral("Reset position"));
            reset->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            reset->setAutoRaise(true);
            reset->setIcon(SymbolIcons::icon(QStringLiteral("arrow.counterclockwise"), QColor(0, 122, 255), 12));
            reset->setFont(SpecTextFonts::font(SpecTextStyle::caption));
            reset->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(QColor(0, 122, 255))));
            QObject::connect(reset, &QToolButton::clicked, reset, [&bindings] { resetPosition(bindings); });
            column->addWidget(reset, 0, Qt::AlignLeft);
        },
        0));
    return section;
}
