#pragma once

#include "conversation-screen/FormWizardState.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ThemeStore;

// The sheet for a several-questions request: one item per step, a choice or
// own words for each, and one answer per item handed back on Send.
class FormWizard : public QDialog
{
    Q_OBJECT

public:
    using Submit = std::function<void(const QStringList &answers)>;

    FormWizard(const AskRequest &request, Submit onSubmit, ThemeStore &theme, QWidget *parent = nullptr);

    const FormWizardState &state() const { return m_state; }
    QString headerText() const;
    QString answeredText() const;
    double progress() const;
    QList<QPushButton *> optionButtons() const { return m_optionButtons; }
    QPlainTextEdit *answerField() const { return m_field; }
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *sendButton() const { return m_toolbarSend; }
    QLabel *hintLabel() const { return m_hint; }

    void submitAnswers();

private:
    void showStep();
    void refreshAnswerState();

    ThemeStore &m_theme;
    FormWizardState m_state;
    Submit m_onSubmit;
    QLabel *m_header;
    QLabel *m_answered;
    QWidget *m_progressFill;
    QLabel *m_question;
    QWidget *m_options;
    QVBoxLayout *m_optionsLayout;
    QLabel *m_hint;
    QPlainTextEdit *m_field;
    QPushButton *m_back;
    QPushButton *m_next;
    QPushButton *m_toolbarSend;
    QList<QPushButton *> m_optionButtons;
};
