#include "workspace-screen/EditorSaveMenu.h"

#include "chrome/SymbolIcons.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

EditorSaveMenu::EditorSaveMenu(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_dot = new QWidget(this);
    m_dot->setObjectName(QStringLiteral("unsavedDot"));
    m_dot->setFixedSize(7, 7);
    m_dot->setStyleSheet(QStringLiteral("background: #ff9500; border-radius: 3px;"));
    m_button = new QToolButton(this);
    m_button->setToolTip(tr("More"));
    // The symbol says it opens a menu; no arrow beside it.
    m_button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setAutoRaise(true);
    m_menu = new QMenu(m_button);
    m_save = m_menu->addAction(tr("Save"), this, &EditorSaveMenu::saveRequested);
    m_autoSave = m_menu->addAction(tr("Auto Save"));
    m_autoSave->setCheckable(true);
    connect(m_autoSave, &QAction::toggled, this, &EditorSaveMenu::autoSaveToggled);
    m_menu->addSeparator();
    m_saveAs = m_menu->addAction(QStringLiteral("Save As…"), this, &EditorSaveMenu::saveAsRequested);
    m_button->setMenu(m_menu);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_button);
    setIconColor(palette().color(QPalette::ButtonText));
    setState(false, true, false);
}

void EditorSaveMenu::setIconColor(const QColor &color, int size)
{
    m_button->setIcon(SymbolIcons::icon(QStringLiteral("ellipsis.circle"), color, size));
    m_button->setIconSize(QSize(size, size));
}

void EditorSaveMenu::setState(bool dirty, bool enabled, bool autoSave)
{
    m_dot->setVisible(dirty);
    m_save->setEnabled(dirty && enabled);
    m_autoSave->setEnabled(enabled);
    m_saveAs->setEnabled(enabled);
    const QSignalBlocker blocker(m_autoSave);
    m_autoSave->setChecked(autoSave);
}

void EditorSaveMenu::bindShortcuts(QWidget *scope)
{
    m_save->setShortcut(QKeySequence::Save);
    m_saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (QAction *action : {m_save, m_saveAs}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        scope->addAction(action);
    }
}
