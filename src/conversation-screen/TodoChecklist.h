#pragma once

#include "runtime/TodoItem.h"
#include "conversation-screen/RoundedPanel.h"

class QGraphicsOpacityEffect;
class QLabel;
class QToolButton;
class QVBoxLayout;
class TerminalViewModel;
class TerminalViewState;
class ThemeStore;

// The agent's task list under the transcript: a summary line, the items of the
// current page and a pager for lists longer than a page. When the list
// changes it turns to the page of the first item still open.
class TodoChecklist : public RoundedPanel
{
    Q_OBJECT

public:
    TodoChecklist(TerminalViewModel &vm, TerminalViewState &state, ThemeStore &theme, QWidget *parent = nullptr);

    QString summaryText() const;
    // The contents of the rows on screen, in order.
    QStringList shownItems() const;
    QToolButton *clearButton() const { return m_clear; }
    // The pager's buttons; empty when the list fits one page.
    QList<QToolButton *> pageButtons() const { return m_pageButtons; }
    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }

private:
    void todosChanged();
    void rebuild();
    void addRow(const TodoItem &item);
    void addPager(int pageCount, int current);

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    TerminalViewState &m_state;
    QList<TodoItem> m_seen;
    QVBoxLayout *m_layout;
    QLabel *m_summary;
    QToolButton *m_clear;
    QGraphicsOpacityEffect *m_clearOpacity;
    QWidget *m_body = nullptr;
    QStringList m_shownItems;
    QList<QToolButton *> m_pageButtons;
    QToolButton *m_previous = nullptr;
    QToolButton *m_next = nullptr;
};
