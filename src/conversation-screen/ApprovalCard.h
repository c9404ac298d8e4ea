#pragma once

#include "runtime/ApprovalRequest.h"
#include "conversation-screen/RoundedPanel.h"

#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RequestTextSheet;
class TerminalViewModel;
class ThemeStore;

// Asks the user to allow or deny a risky tool step the agent is waiting on.
// "delete_file" gets the red delete form; every other tool the ordinary one.
class ApprovalCard : public RoundedPanel
{
    Q_OBJECT

public:
    ApprovalCard(TerminalViewModel &vm, const ApprovalRequest &request, ThemeStore &theme, QWidget *parent = nullptr);

    static bool isDeleteVariant(const ApprovalRequest &request);
    // What the request carries beyond its action line ("$ " and the command,
    // the note, the folder), for tools whose action line would not show it;
    // the user never approves a step they cannot see.
    static QStringList detailLines(const ApprovalRequest &request);

    // Text as the card shows it: every line break and control or invisible
    // formatting character becomes a visible mark (a line break keeps its
    // break after the mark), so nothing of a command hides.
    static QString withVisibleMarks(const QString &text);
    // The most the action block grows before it scrolls.
    static constexpr int ActionMaxHeight = 160;
    // The block holds the step's start up to this many characters; "Show
    // all" opens the rest.
    static constexpr qsizetype ShownChars = 4000;

    // The step as the card reads it: the action line and the detail lines.
    static QString stepText(const ApprovalRequest &request);

    QString title() const;
    QString actionText() const;
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *confirmButton() const { return m_confirm; }
    // Shown when the step is longer than the block holds; null otherwise.
    QPushButton *showAllButton() const { return m_showAll; }
    // The view of the whole step, while open.
    RequestTextSheet *textSheet() const;

private:
    void showAll();

    QString m_step;
    ThemeStore &m_theme;
    QLabel *m_title;
    QPlainTextEdit *m_action;
    QPushButton *m_showAll = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};
