#pragma once

#include "conversation-model/SavedConversation.h"

#include <QDialog>

#include <functional>

class ConversationStore;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class SheetChrome;
class ThemeStore;

// The sheet of the open project's saved conversations, grouped by the day of
// their last update, latest first. Picking a row hands that conversation to
// `onPick` and then closes the sheet; a row's context menu and the Delete key
// remove its file through the store and keep the sheet open. The view keeps
// no state of its own: it redraws whenever the store publishes its list.
class ConversationHistoryView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 480;
    static constexpr int MinimumHeight = 420;
    // The item data role holding a row's index into the store's list.
    static constexpr int ConversationRole = Qt::UserRole + 1;

    using PickAction = std::function<void(const SavedConversation &)>;

    ConversationHistoryView(ConversationStore &store, PickAction onPick, ThemeStore &theme, QWidget *parent = nullptr);

    // Shown window-modal; rereads the folder first.
    void open() override;

    QListWidget *list() const { return m_list; }
    QWidget *emptyState() const { return m_empty; }
    SheetChrome *chrome() const { return m_chrome; }
    // The rows' conversations in the order shown, and the section titles.
    QList<SavedConversation> rowConversations() const;
    QStringList sectionTitles() const;

    void pick(const SavedConversation &conversation);
    void remove(const SavedConversation &conversation);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void restyle();
    QWidget *makeEmptyState();
    QWidget *makeRowLabel(const SavedConversation &conversation);
    std::optional<SavedConversation> conversationOf(const QListWidgetItem *item) const;
    void showRowMenu(const QPoint &position);

    ThemeStore &m_theme;
    ConversationStore &m_store;
    PickAction m_onPick;
    SheetChrome *m_chrome;
    QStackedWidget *m_stack;
    QWidget *m_empty;
    QListWidget *m_list;
    QList<SavedConversation> m_shown;
};
