#pragma once

#include <QDialog>

class AttachmentChips;
class ComposerModel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TerminalViewModel;
class ThemeStore;

// The large prompt editor behind the composer's expand button. It keeps no
// text of its own: it edits the model's input, shows the attached files as
// chips, attaches more through the paperclip and sends with the model's
// submit. Closing it keeps the text and the attachments.
class PromptComposerView : public QDialog
{
    Q_OBJECT

public:
    static constexpr auto Title = "Compose prompt";
    static constexpr auto Placeholder
        = "Write a longer prompt…\nAttach files with the paperclip to give the agent context.";

    PromptComposerView(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent = nullptr);

    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *sendButton() const { return m_send; }
    QToolButton *attachButton() const { return m_attach; }
    AttachmentChips *chips() const { return m_chips; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildContent();
    void restyle();
    void syncSend();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    ComposerModel &m_composerModel;
    QPlainTextEdit *m_editor = nullptr;
    QPushButton *m_send = nullptr;
    QToolButton *m_attach = nullptr;
    AttachmentChips *m_chips = nullptr;
};
