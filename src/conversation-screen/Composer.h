#pragma once

#include "conversation-model/ImageAttachment.h"
#include "conversation-screen/SlashCommandMenu.h"
#include "extensions/SlashSpec.h"
#include "voice/VoiceInput.h"

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>

class AttachmentChips;
class ComposerModel;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class TerminalViewModel;
class ThemeStore;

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
    // The dictation button stands a little larger while it listens.
    static constexpr double ListeningScale = 1.15;
    static constexpr int ScaleMs = 150;

    Composer(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent = nullptr);

    QLineEdit *inputField() const { return m_field; }
    QToolButton *sendButton() const { return m_send; }
    QToolButton *attachButton() const { return m_attach; }
    QToolButton *photoButton() const { return m_photo; }
    QToolButton *expandButton() const { return m_expand; }
    QWidget *ghostRow() const { return m_ghostRow; }
    QLabel *ghostLabel() const { return m_ghostLabel; }
    SlashCommandMenu *slashMenu() const { return m_slashMenu; }
    AttachmentChips *fileChips() const { return m_fileChips; }
    // A row of chips, one per picture, that scrolls sideways without scroll bars.
    QScrollArea *imageStrip() const { return m_imageStrip; }
    QToolButton *dictationButton() const { return m_dictate; }
    // Eases the dictation button's icon between its two sizes.
    QPropertyAnimation *dictationScale() const { return m_dictateScale; }
    // The reason dictation cannot run, one line under the input.
    QLabel *unavailableLabel() const { return m_unavailable; }

    // Shows the dictation button (while voice input or voice mode is on);
    // a press runs `toggle`.
    void setDictation(VoiceInput *input, std::function<void()> toggle);

    // The slash commands the menu shows now.
    QList<SlashSpec> slashMatches() const;
    void pickSlashCommand(const SlashSpec &spec);
    void acceptGhostText();
    void sendFromButton();
    void removeImageAttachment(const QUuid &id);
    // Turns picked picture bytes into an image attachment (a JPEG thumbnail
    // of at most 1568 pixels, or the bytes themselves when their magic bytes
    // name a format the agent takes).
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
    void restyleInputBox();
    void syncDictation();
    QWidget *makeImageChip(const ImageAttachment &image);
    QToolButton *iconButton(const QString &name, const QString &symbol, int size);

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    ComposerModel &m_composerModel;
    QPointer<VoiceInput> m_voiceInput;
    std::function<void()> m_toggleDictation;
    QToolButton *m_dictate = nullptr;
    QPropertyAnimation *m_dictateScale = nullptr;
    QLabel *m_unavailable = nullptr;
    AttachmentChips *m_fileChips;
    QWidget *m_ghostRow;
    QLabel *m_ghostIcon;
    QLabel *m_ghostLabel;
    QLabel *m_ghostAccept;
    SlashCommandMenu *m_slashMenu;
    QScrollArea *m_imageStrip;
    QWidget *m_imageRow;
    QWidget *m_inputBox;
    QLineEdit *m_field;
    QToolButton *m_attach;
    QToolButton *m_photo;
    QToolButton *m_expand;
    QToolButton *m_send;
    // The send button's two looks, drawn when the theme is set: a run's start
    // and end only swap them.
    QIcon m_sendIcon;
    QIcon m_sendRunningIcon;
};
