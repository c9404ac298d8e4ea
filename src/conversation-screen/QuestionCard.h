#pragma once

#include "runtime/AskRequest.h"
#include "conversation-screen/RoundedPanel.h"
#include "mascots-screen/AgentAvatar.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TerminalViewModel;
class TerminalViewState;
class ThemeStore;

// What the agent asks the user. One question is answered in the card itself,
// by a choice or typed words; a form of several questions shows as a summary
// row that opens the form.
class QuestionCard : public RoundedPanel
{
    Q_OBJECT

public:
    QuestionCard(TerminalViewModel &vm, TerminalViewState &state, const AskRequest &request, MascotLinks links,
                 ThemeStore &theme, QWidget *parent = nullptr);

    static bool isForm(const AskRequest &request) { return !request.items.isEmpty(); }

    QString titleText() const;
    QList<QPushButton *> optionButtons() const { return m_options; }
    QLineEdit *answerField() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }

    // Sends the typed answer when it holds more than blanks.
    void submitTypedAnswer();

protected:
    void showEvent(QShowEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildSummaryRow();
    void buildSingleQuestion();
    void updateSendEnabled();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    TerminalViewState &m_state;
    AskRequest m_request;
    MascotLinks m_mascot;
    QLabel *m_title = nullptr;
    QList<QPushButton *> m_options;
    QLineEdit *m_field = nullptr;
    QToolButton *m_send = nullptr;
};
