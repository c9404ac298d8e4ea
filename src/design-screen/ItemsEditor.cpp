/*
 * Builds the widgets that edit a JSON array held in a node's props, and makes the writes behind
 * them. The column from build holds a heading, an InspectorForm with one itemRow per entry, and
 * the add button. An edit runs from a widget's signal through setItemField, removeItem or addItem
 * to SpecItemList, which works out the new props, and then to InspectorBindings::write with just
 * the array under the key. The way back is the node's propsChanged signal, on which a row rereads
 * its own entry. The slots capture the bindings by reference, so the bindings must outlive the
 * widgets.
 */
#include "design-screen/ItemsEditor.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorForm.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/SpecItemList.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// With no node the props read as an empty object, so the callers need no null check of their own.
QJsonObject propsOf(const InspectorBindings &bindings)
{
    return bindings.node() ? bindings.node()->props() : QJsonObject();
}

} // namespace

// An empty result from withItemField ends the call before write, so `changed->value` is reached
// only when there is a list to store. Just the value under the key is handed on, not the other
// props.
bool ItemsEditor::setItemField(const InspectorBindings &bindings, const QString &key, qsizetype index,
                               const QString &field, const QJsonValue &value)
{
    const auto changed = SpecItemList::withItemField(propsOf(bindings), key, index, field, value);
    return changed && bindings.write(key, changed->value(key));
}

// Later items move down by one: after index 1 of three is removed, the former item 2 sits at index
// 1. A row is tied to an index and not to an item, so it shows whatever now has its place.
bool ItemsEditor::removeItem(const InspectorBindings &bindings, const QString &key, qsizetype index)
{
    const auto changed = SpecItemList::withoutItem(propsOf(bindings), key, index);
    return changed && bindings.write(key, changed->value(key));
}

// There is no index to check here, so the result is not optional and write alone decides what is
// returned.
bool ItemsEditor::addItem(const InspectorBindings &bindings, const QString &key)
{
    return bindings.write(key, SpecItemList::withNewItem(propsOf(bindings), key).value(key));
}

QWidget *ItemsEditor::itemRow(const InspectorRows &rows, const QString &key, qsizetype index)
{
    const InspectorBindings &bindings = rows.bindings();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("itemRow"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QLineEdit *label = InspectorFields::field(rows, 6, 6, SpecTextFonts::font(SpecTextStyle::caption), row);
    label->setObjectName(QStringLiteral("itemLabel"));
    label->setPlaceholderText(QStringLiteral("Label"));
    line->addWidget(label, 1);
    QLineEdit *icon = InspectorFields::field(rows, 6, 6, SpecTextFonts::font(SpecTextStyle::caption2), row);
    icon->setObjectName(QStringLiteral("itemIcon"));
    icon->setPlaceholderText(QStringLiteral("icon"));
    icon->setFixedWidth(84);
    line->addWidget(icon);
    auto *destructive = new QCheckBox(row);
    destructive->setObjectName(QStringLiteral("itemDestructive"));
    destructive->setAccessibleName(QStringLiteral("Destructive"));
    QPalette red = destructive->palette();
    red.setColor(QPalette::Highlight, QColor(255, 59, 48));
    destructive->setPalette(red);
    line->addWidget(destructive);
    auto *remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("itemRemove"));
    remove->setAccessibleName(QStringLiteral("Delete item"));
    remove->setAutoRaise(true);
    remove->setIcon(SymbolIcons::icon(QStringLiteral("minus.circle.fill"), QColor(255, 59, 48), 16));
    line->addWidget(remove);

    // textEdited fires for the user's typing but not for setText, so the refresh below cannot come
    // back as a write. Each keystroke writes the list.
    QObject::connect(label, &QLineEdit::textEdited, row, [&bindings, key, index](const QString &text) {
        setItemField(bindings, key, index, QStringLiteral("label"), text);
    });
    QObject::connect(icon, &QLineEdit::textEdited, row, [&bindings, key, index](const QString &text) {
        setItemField(bindings, key, index, QStringLiteral("icon"), text);
    });
    QObject::connect(destructive, &QCheckBox::toggled, row, [&bindings, key, index](bool on) {
        setItemField(bindings, key, index, QStringLiteral("destructive"), on);
    });
    QObject::connect(remove, &QToolButton::clicked, row, [&bindings, key, index] { removeItem(bindings, key, index); });

    const auto refresh = [&bindings, key, index, label, icon, destructive] {
        const QList<QJsonObject> items = SpecItemList::items(propsOf(bindings), key);
        // A removal can signal propsChanged while the row of the last index still exists. With two
        // items left, the row of index 2 stops here instead of reading past the end.
        if (index >= items.size())
            return;
        const QJsonObject &item = items.at(index);
        // The field being typed in is left alone, and equal text is not set again, because setText
        // would move the cursor.
        for (const auto &[field, text] :
             {std::pair{label, SpecItemList::label(item)}, {icon, SpecItemList::icon(item)}})
            if (!field->hasFocus() && field->text() != text)
                field->setText(text);
        // Unlike textEdited, toggled also fires when the box is set from code. Without the
        // blocker, a refresh would write the value it has just read.
        const QSignalBlocker quiet(destructive);
        destructive->setChecked(SpecItemList::isDestructive(item));
    };
    refresh();
    // The row is the context object, so the connection ends with it and refresh never touches
    // deleted fields.
    if (SpecNode *node = bindings.node())
        QObject::connect(node, &SpecNode::propsChanged, row, refresh);
    return row;
}

QWidget *ItemsEditor::build(const InspectorRows &rows, const QString &caption, const QString &key)
{
    const InspectorBindings &bindings = rows.bindings();
    auto *editor = new QWidget;
    editor->setObjectName(QStringLiteral("itemsEditor"));
    editor->setProperty("key", key);
    auto *column = new QVBoxLayout(editor);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(InspectorFields::heading(rows, caption));
    // The form is keyed by the item count alone. Editing a label keeps "2" as "2", so the rows and
    // the keyboard focus stay, while adding an item gives "3".
    const auto countForm
        = [key](const QJsonObject &props) { return QString::number(SpecItemList::items(props, key).size()); };
    column->addWidget(new InspectorForm(
        bindings.node(), countForm,
        [&rows, &bindings, key](QVBoxLayout *list, QWidget *) {
            // The count is read when the form is filled, not when the editor is built, so each
            // filling matches the list as stored at that moment.
            const qsizetype count = SpecItemList::items(propsOf(bindings), key).size();
            for (qsizetype index = 0; index < count; ++index)
                list->addWidget(itemRow(rows, key, index));
        },
        8));
    auto *add = new QToolButton(editor);
    add->setObjectName(QStringLiteral("addItem"));
    add->setText(QString::fromUtf8(AddItemText));
    add->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add->setAutoRaise(true);
    add->setIcon(SymbolIcons::icon(QStringLiteral("plus"), rows.accent(), 12));
    add->setFont(SpecTextFonts::font(SpecTextStyle::caption, SpecFontWeight::bold));
    add->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(rows.accent())));
    QObject::connect(add, &QToolButton::clicked, editor, [&bindings, key] { addItem(bindings, key); });
    column->addWidget(add, 0, Qt::AlignLeft);
    return editor;
}
