#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class TerminalViewModel;

// The large prompt editor behind the composer's expand button: it edits the
// model's input text in a roomy field and sends it with its own Send button.
class PromptComposerView : public QDialog
{
    Q_OBJECT

public:
    explicit PromptComposerView(TerminalViewModel &vm, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *sendButton() const { return m_send; }

private:
    TerminalViewModel &m_vm;
    QPlainTextEdit *m_editor;
    QPushButton *m_send;
};
