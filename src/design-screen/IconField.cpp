/*
 * Builds one inspector row that edits the symbol name stored under a property key of a node. The
 * stored property is the source of truth: typing writes it through the binding, and the node's
 * change signal brings the value back into the preview and the field. Browse opens the picker
 * sheet, whose choice is written to the same node and returns to the row by that same signal.
 */
#include "design-screen/IconField.h"

#include "design-screen/IconPickerSheet.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorFields.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/SpecSymbols.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "theme/Color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QWidget *IconField::build(const InspectorRows &rows, const QString &caption, const QString &key)
{
    const Binding<QString> binding = rows.bindings().stringBinding(key, {});
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("iconField"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);

    auto *preview = new QLabel(row);
    preview->setObjectName(QStringLiteral("iconPreview"));
    preview->setFixedSize(32, 32);
    preview->setAlignment(Qt::AlignCenter);
    preview->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;")
                               .arg(InspectorFields::css(Color::withOpacity(rows.plain(), 0.08))));
    line->addWidget(preview);

    QLineEdit *field = InspectorFields::field(rows, 8, 7, SpecTextFonts::font(SpecTextStyle::subheadline), row);
    field->setObjectName(QStringLiteral("iconName"));
    field->setPlaceholderText(QString::fromUtf8(FieldPlaceholder));
    line->addWidget(field, 1);

    auto *browse = new QPushButton(QString::fromUtf8(BrowseText), row);
    browse->setObjectName(QStringLiteral("iconBrowse"));
    // Inside a dialog a push button is auto-default, and Enter in the name field would then open
    // the picker.
    browse->setAutoDefault(false);
    browse->setFont(SpecTextFonts::font(SpecTextStyle::caption, SpecFontWeight::bold));
    browse->setStyleSheet(QStringLiteral("color: %1;").arg(InspectorFields::css(rows.accent())));
    line->addWidget(browse);

    const QColor plain = rows.plain();
    const auto showPreview = [preview, plain](const QString &name) {
        const QString symbol = name.isEmpty() ? QStringLiteral("questionmark") : name;
        preview->setPixmap(SpecSymbols::pixmap(symbol, plain, 16, preview->devicePixelRatioF()));
        preview->setProperty("symbol", symbol);
    };
    // textEdited fires for the user's own edits but not for setText, so the refresh below cannot
    // write the value back to the node in a loop.
    QObject::connect(field, &QLineEdit::textEdited, row, [set = binding.set](const QString &text) { set(text); });
    const auto refresh = [field, showPreview, get = binding.get] {
        const QString text = get();
        showPreview(text);
        // While the field has focus its text is left alone, because setText would move the cursor
        // in the middle of typing; the preview is still updated. The comparison also avoids
        // resetting a text that is already right.
        if (!field->hasFocus() && field->text() != text)
            field->setText(text);
    };
    // The first call fills the row from the stored value; later calls come from the node's signal,
    // if there is a node.
    refresh();
    if (SpecNode *node = rows.bindings().node())
        QObject::connect(node, &SpecNode::propsChanged, row, refresh);
    // The pick lands on the node the sheet was opened for, also when the
    // inspector has been rebuilt meanwhile (a theme change); never elsewhere.
    QObject::connect(browse, &QPushButton::clicked, row,
                     [row, key, get = binding.get, node = QPointer<SpecNode>(rows.bindings().node()),
                      store = &rows.bindings().store(), theme = &rows.theme()] {
                         // The sheet gets the value stored at the moment of the click, so the
                         // highlighted tile matches the latest edit and not the name the row was
                         // built with.
                         IconPickerSheet::present(row->window(), *theme, get(),
                                                  [node, store, key](const QString &symbol) {
                                                      // The QPointer turns null when the node is deleted
                                                      // while the sheet is open, and the pick is then
                                                      // dropped. New bindings are made from node and
                                                      // store, since those of the row may be gone by now.
                                                      if (node)
                                                          InspectorBindings(*node, *store).write(key, symbol);
                                                  });
                     });
    return InspectorFields::captioned(rows, caption, row);
}
