#pragma once

#include "conversation-screen/SlashCommandMenu.h"
#include "extensions/SlashSpec.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class TerminalViewModel;

// The input area at the bottom of the conversation screen: attachments, the
// inline suggestion, the slash-command menu, picked pictures and the input
// row with its buttons. The text field is the model's input text; every
// action ends in a model operation.
class Composer : public QWidget
{
    Q_OBJECT

public:
    static constexpr auto IdlePlaceholder = "Message VantleAgent…";
    static constexpr auto RunningPlaceholder = "Send a note to the running agent…";

    explicit Composer(TerminalViewModel &vm, QWidget *parent = nullptr);

    QLineEdit *inputField() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *attachButton() const { return m_attach; }
    QToolButton *photoButton() const { return m_photo; }
    QToolButton *expandButton() const { return m_expand; }
    QWidget *ghostRow() const { return m_ghostRow; }
    QLabel *ghostLabel() const { return m_ghostLabel; }
    SlashCommandMenu *slashMenu() const { return m_slashMenu; }
    QWidget *fileChips() const { return m_fileChips; }
    QWidget *imageStrip() const { return m_imageStrip; }

    // The slash commands the menu shows now.
    QList<SlashSpec> slashMatches() const;
    void pickSlashCommand(const SlashSpec &spec);
    void acceptGhostText();
    void sendFromButton();
    void removeImageAttachment(const QUuid &id);
    // Turns picked picture bytes into an image attachment (a JPEG thumbnail
    // of at most 1568 pixels, or the bytes themselves as PNG).
    void attachPicture(const QByteArray &data);

signals:
    void expandRequested();
    void filePickerRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncFromModel();
    void syncRunning();
    void syncSlashMenu();
    void syncGhostRow();
    void syncAttachments();
    void restyle();
    QToolButton *iconButton(const QString &name, const QString &symbol, int size);

    TerminalViewModel &m_vm;
    QWidget *m_fileChips;
    QWidget *m_ghostRow;
    QLabel *m_ghostIcon;
    QLabel *m_ghostLabel;
    QLabel *m_ghostAccept;
    SlashCommandMenu *m_slashMenu;
    QWidget *m_imageStrip;
    QWidget *m_inputBox;
    QLineEdit *m_field;
    QToolButton *m_attach;
    QToolButton *m_photo;
    QToolButton *m_expand;
    QToolButton *m_send;
};
