/*
 * Draws one hook from a copy it keeps and turns clicks, keys, the menu and the switch into
 * signals. It doesn't touch the store: the receiver acts on the hook or id it is sent. The prompt
 * label is refitted from the copy whenever the row's size changes.
 */
#include "extensions-screen/HookRow.h"

#include "chrome/RowInput.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/SymbolIcons.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

HookRow::HookRow(const Hook &hook, QWidget *parent)
    : QFrame(parent)
    , m_hook(hook)
{
    setObjectName(QStringLiteral("hookRow"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(hook.name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);

    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    // Stored texts are shown as plain text, never as markup.
    auto *name = new QLabel(hook.name, this);
    name->setObjectName(QStringLiteral("hookName"));
    name->setTextFormat(Qt::PlainText);
    text->addWidget(name);
    QLabel *event = SettingsFormSection::secondaryLabel(hookEventLabel(hook.event), 0.78, this);
    event->setObjectName(QStringLiteral("hookEvent"));
    text->addWidget(event);
    m_prompt = SettingsFormSection::secondaryLabel(QString(), 0.78, this);
    m_prompt->setObjectName(QStringLiteral("hookPrompt"));
    m_prompt->setWordWrap(false);
    m_prompt->setMinimumWidth(40);
    // Ignored keeps a long prompt from widening the row: the layout decides the label's width and
    // showPrompt() cuts the text to it.
    m_prompt->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text->addWidget(m_prompt);
    row->addLayout(text, 1);

    m_switch = new SettingsSwitch(this);
    m_switch->setObjectName(QStringLiteral("enabledSwitch"));
    m_switch->setAccessibleName(tr("Enabled"));
    // Set before the connect below, so building a row doesn't report a toggle.
    m_switch->setChecked(hook.enabled);
    connect(m_switch, &SettingsSwitch::toggled, this, [this](bool on) { emit enabledToggled(m_hook.id, on); });
    row->addWidget(m_switch);
    showPrompt();
}

void HookRow::showPrompt()
{
    // One line: the first line of the prompt, cut to the room there is.
    QString prompt = m_hook.prompt;
    // Later lines are joined on with spaces: "run" and "tests" on two lines show as "run tests".
    prompt.replace(u'\n', u' ');
    const int width = m_prompt->width();
    // Starts from the stored prompt and not the label's text, so a row that grows gets back what
    // was cut. At 20 pixels or less the text is set uncut.
    m_prompt->setText(width > 20 ? m_prompt->fontMetrics().elidedText(prompt, Qt::ElideRight, width) : prompt);
}

void HookRow::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    showPrompt();
}

void HookRow::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (RowInput::isClick(*this, *event))
        emit openRequested(m_hook);
}

void HookRow::keyPressEvent(QKeyEvent *event)
{
    // Keys that RowInput doesn't handle go on to QFrame.
    if (!RowInput::keyPressed(
            *event, [this] { emit openRequested(m_hook); }, [this] { emit deleteRequested(m_hook.id); }))
        QFrame::keyPressEvent(event);
}

void HookRow::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("hookRowMenu"));
    // popup() returns at once, so the menu has to outlive this method and free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove
        = menu->addAction(SymbolIcons::icon(QStringLiteral("trash"), palette().color(QPalette::Text)), tr("Delete"));
    remove->setObjectName(QStringLiteral("deleteHook"));
    connect(remove, &QAction::triggered, this, [this] { emit deleteRequested(m_hook.id); });
    menu->popup(event->globalPos());
}
