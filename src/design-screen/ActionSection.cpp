/*
 * Builds the inspector's controls for a button's action: a title, a picker for the kind and, below
 * it, the one field that belongs to that kind. Edits go through ActionBindings into the node's
 * props. The node's change signal then runs showFieldOfKind, which compares what the field should
 * be with what it was built for and replaces it only on a difference. A change in the store's list
 * of specs takes the same path.
 */
#include "design-screen/ActionSection.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/ActionBindings.h"
#include "design-screen/InspectorBindings.h"
#include "design-screen/InspectorRows.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "theme/Color.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The field a kind shows: compared exactly, so "Navigate" or "goto" show
// the Message field.
QString fieldFor(const QString &kind)
{
    if (kind == u"open" || kind == u"navigate")
        return kind;
    return QStringLiteral("message");
}

QWidget *fieldStack(QWidget *row)
{
    // Rows of this section sit in a stack of their own, spacing 4.
    auto *stack = new QWidget;
    // The stack has no parent until showFieldOfKind adds it to the section's layout, which makes
    // it a child of the section.
    auto *layout = new QVBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(row);
    return stack;
}

} // namespace

ActionSection::ActionSection(const InspectorRows &rows, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
    , m_action(std::make_unique<ActionBindings>(rows.bindings()))
{
    setObjectName(QStringLiteral("actionSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("ACTION"), this);
    QFont bold = SpecTextFonts::font(SpecTextStyle::caption2);
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(rows.secondary().name(QColor::HexArgb)));
    m_layout->addWidget(title);

    // The picker's functions capture a copy, so they don't depend on m_action; the copy still
    // refers to the same InspectorBindings.
    const ActionBindings action = *m_action;
    const QList<PickerOption> kinds{{QStringLiteral("Alert"), QStringLiteral("alert")},
                                    {QStringLiteral("Open URL"), QStringLiteral("open")},
                                    {QStringLiteral("Screen"), QStringLiteral("navigate")}};
    QWidget *kindPicker = m_rows.segmentedPicker(
        {}, kinds, {[action] { return action.kind(); }, [action](const QString &word) { action.setActionKind(word); }});
    kindPicker->setObjectName(QStringLiteral("actionKind"));
    m_layout->addWidget(kindPicker);

    // Builds the first field. m_field is still null here, so the early return can't apply.
    showFieldOfKind();
    // This fires for edits of other props and for each edit of the field itself, so
    // showFieldOfKind has to return early when nothing it depends on has changed.
    if (SpecNode *node = rows.bindings().node())
        connect(node, &SpecNode::propsChanged, this, &ActionSection::showFieldOfKind);
    connect(&rows.bindings().store(), &UISpecStore::availableSpecsChanged, this, &ActionSection::showFieldOfKind);
}

// Defined here because the unique_ptr needs the complete ActionBindings to delete it, and the
// header only declares that class.
ActionSection::~ActionSection() = default;

void ActionSection::showFieldOfKind()
{
    // The specs are looked up only for "navigate", so a new list of specs leaves a URL or Message
    // field alone.
    const QString field = fieldFor(m_action->kind());
    const QStringList specs = field == u"navigate" ? m_rows.bindings().store().availableSpecs() : QStringList();
    // The menu's label shows the target, so it follows it; a typed field
    // is left alone while the user types into it.
    const QString target = specs.isEmpty() ? QString() : ActionBindings::entryOf(m_action->action(), "screen");
    // Typing in Message changes the props but keeps field "message", no specs and an empty target,
    // so the field and its focus stay. Picking another screen changes the target and rebuilds the
    // menu.
    if (m_field && field == m_fieldKind && specs == m_fieldSpecs && target == m_fieldTarget)
        return;
    // Stored before the new field is built, because screenPicker reads m_fieldSpecs and
    // m_fieldTarget.
    m_fieldKind = field;
    m_fieldSpecs = specs;
    m_fieldTarget = target;
    if (m_field) {
        // The old field may be the menu whose entry is being handled.
        m_field->hide();
        // Deletion waits for the event loop, so the old field has to leave the layout now or it
        // would share the section with its successor.
        m_layout->removeWidget(m_field);
        m_field->deleteLater();
    }
    if (field == u"open")
        m_field = fieldStack(m_rows.textFieldRow(QStringLiteral("URL"), m_action->actionBinding(QStringLiteral("url"))));
    else if (field == u"navigate")
        m_field = screenPicker();
    else
        m_field = fieldStack(
            m_rows.textFieldRow(QStringLiteral("Message"), m_action->actionBinding(QStringLiteral("message"))));
    m_field->setObjectName(QStringLiteral("actionField"));
    m_layout->addWidget(m_field);
    // Shown now, not after the next turn of the event loop.
    if (isVisible())
        m_field->show();
}

QWidget *ActionSection::screenPicker()
{
    auto *picker = new QWidget;
    auto *layout = new QVBoxLayout(picker);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // With no specs to choose from, the file name is typed. Each edit goes through
    // setNavigateTarget and so writes "type" as well as "screen".
    if (m_fieldSpecs.isEmpty()) {
        const ActionBindings action = *m_action;
        layout->addWidget(m_rows.textFieldRow(
            QString::fromUtf8(ScreenFileCaption),
            {[action] { return ActionBindings::entryOf(action.action(), QStringLiteral("screen")); },
             [action](const QString &text) { action.setNavigateTarget(text); }}));
        return picker;
    }
    layout->addWidget(m_rows.caption(QStringLiteral("Go to screen"), picker));
    auto *button = new QToolButton(picker);
    button->setObjectName(QStringLiteral("screenMenu"));
    button->setAccessibleName(QStringLiteral("Go to screen"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *menu = new QMenu(button);
    const ActionBindings action = *m_action;
    for (const QString &path : m_fieldSpecs) {
        // Shown as plain text: the paths come from the project's files.
        QAction *entry = menu->addAction(QString(path).replace(u'&', QStringLiteral("&&")));
        // Stores the path itself, not the entry's text: "a&b.json" is added as "a&&b.json" to show
        // a plain ampersand, but "a&b.json" is written.
        connect(entry, &QAction::triggered, this, [action, path] { action.setNavigateTarget(path); });
    }
    button->setMenu(menu);
    screenMenuLabel(m_fieldTarget, button);
    layout->addWidget(button);
    return picker;
}

QWidget *ActionSection::screenMenuLabel(const QString &current, QWidget *button)
{
    // The button has no text of its own; its face is this row of two labels laid over it.
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(8, 8, 8, 8);
    auto *text = new QLabel(current.isEmpty() ? QString::fromUtf8(ChooseScreenText) : current, button);
    text->setObjectName(QStringLiteral("screenMenuText"));
    text->setTextFormat(Qt::PlainText);
    // The prompt takes the secondary colour, so it doesn't look like a chosen screen.
    const QColor colour = current.isEmpty() ? m_rows.secondary() : m_rows.plain();
    text->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
    // Lets presses on the label reach the button underneath, which opens the menu; the chevron
    // needs the same.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(text);
    row->addStretch(1);
    auto *chevron = new QLabel(button);
    const QFont small = SpecTextFonts::font(SpecTextStyle::caption2);
    const int size = QFontMetrics(small).height();
    chevron->setPixmap(SymbolIcons::pixmap(QStringLiteral("chevron.down"), m_rows.secondary(), size,
                                           button->devicePixelRatioF()));
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(chevron);
    const QColor well = Color::withOpacity(m_rows.plain(), 0.08);
    // The built-in menu indicator is hidden because the chevron label takes its place.
    button->setStyleSheet(QStringLiteral("QToolButton#screenMenu { border: none; border-radius: 7px; background: %1; }"
                                         " QToolButton#screenMenu::menu-indicator { image: none; width: 0; }")
                              .arg(well.name(QColor::HexArgb)));
    // A tool button's own size hint ignores the layout placed on it, so the height is set by hand:
    // the text plus the row's margins of 8 above and 8 below. Text 15 high gives 31.
    button->setMinimumHeight(text->sizeHint().height() + 16);
    return button;
}
