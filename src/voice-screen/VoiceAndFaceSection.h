/*
 * Gathers the mascot picker, the voice choice, hands-free dictation, idle chatter and the reply
 * settings in one widget. The private build functions return one widget per block, and the member
 * pointers keep the controls reachable afterwards. The public accessors hand out those same live
 * widgets, so a caller that changes one acts on the real page.
 */
#pragma once

#include "mascots-screen/DroidGallerySheet.h"
#include "voice-screen/MascotGallery.h"

#include <QPointer>
#include <QWidget>

class FaceTile;
class IdleCompanion;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class SettingsStore;
class ThemeStore;
class VoiceOutput;

// "Agent voice & face": the mascot picker and every speech setting. It keeps
// no settings of its own: each control writes its SettingsStore property the
// moment it changes, and any change of the store redraws the section.
class VoiceAndFaceSection : public QWidget
{
    Q_OBJECT

public:
    // `voice` (may be none) lists the voices and plays the preview;
    // `companion` counts today's model-written idle lines.
    VoiceAndFaceSection(SettingsStore &settings, ThemeStore &theme, VoiceOutput *voice, IdleCompanion &companion,
                        QWidget *parent = nullptr);

    // The list is copied but the tiles are not: adding or removing entries leaves the section
    // alone, while a change to a tile shows on screen.
    QList<FaceTile *> faceTiles() const { return m_tiles; }
    QPushButton *mascotGalleryButton() const { return m_mascotGalleryButton; }
    QPushButton *droidGalleryButton() const { return m_droidGalleryButton; }
    // Returns null before a gallery exists and again once it has been destroyed, because the
    // member is a QPointer. Turning a QPointer into a plain pointer inline needs the complete
    // class, so both gallery headers are included instead of forward-declared.
    MascotGallery *mascotGallery() const { return m_mascotGallery; }
    DroidGallerySheet *droidGallery() const { return m_droidGallery; }
    QComboBox *voicePicker() const { return m_voicePicker; }
    QPushButton *previewButton() const { return m_preview; }
    QLabel *voiceHelp() const { return m_voiceHelp; }
    QAbstractButton *alwaysListeningSwitch() const { return m_alwaysListening; }
    QComboBox *silencePicker() const { return m_silencePicker; }
    QLabel *alwaysListeningHelp() const { return m_alwaysListeningHelp; }
    QAbstractButton *idleChatSwitch() const { return m_idleChat; }
    QComboBox *idleDelayPicker() const { return m_idleDelayPicker; }
    QAbstractButton *idleAISwitch() const { return m_idleAI; }
    QComboBox *dailyCapPicker() const { return m_dailyCapPicker; }
    QLabel *usedTodayLabel() const { return m_usedToday; }
    QLabel *spendHelp() const { return m_spendHelp; }
    QLineEdit *sendCodeField() const { return m_sendCode; }
    QLabel *sendCodeStatus() const { return m_sendCodeStatus; }
    QLabel *sendCodeHelp() const { return m_sendCodeHelp; }
    QList<QToolButton *> replyStyleSegments() const { return m_replyStyles; }
    QLabel *replyStyleHelp() const { return m_replyStyleHelp; }
    QList<QToolButton *> screenModeSegments() const { return m_screenModes; }
    QLabel *screenModeHelp() const { return m_screenModeHelp; }
    QAbstractButton *speakRepliesSwitch() const { return m_speakReplies; }
    QAbstractButton *voiceInputSwitch() const { return m_voiceInput; }

    // The voice picker's entries as "language: label" lines and "" for the default.
    QStringList voiceEntries() const;

protected:
    // Qt calls this when the widget is about to appear and when its window is restored, so it can
    // run many times in the section's life.
    void showEvent(QShowEvent *event) override;
    // Receives palette, font, style and language changes, among others, so work done here that
    // causes such a change itself must guard against re-entry.
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildFaceBlock();
    QWidget *buildVoiceBlock();
    QWidget *buildAlwaysListeningBlock();
    QWidget *buildIdleBlock();
    QWidget *buildSendCodeBlock();
    QWidget *buildReplyStyleBlock();
    QWidget *buildScreenModeBlock();
    QWidget *buildSpeechToggles();
    void rebuildVoices();
    void refresh();
    void restyle();
    void openGallery();
    void onSendCodeEdited(const QString &typed);

    // Held by reference, so the store, the theme and the companion must outlive this widget.
    SettingsStore &m_settings;
    ThemeStore &m_theme;
    // Turns null by itself if the voice output is destroyed first, so code using it must check,
    // just as for a section built without one.
    QPointer<VoiceOutput> m_voice;
    IdleCompanion &m_companion;
    bool m_refreshing = false;

    QList<FaceTile *> m_tiles;
    // The plain widget pointers start null and, unlike the QPointers among them, keep a stale
    // address if their widget is deleted separately.
    QPushButton *m_mascotGalleryButton = nullptr;
    QLabel *m_mascotGalleryHelp = nullptr;
    QPushButton *m_droidGalleryButton = nullptr;
    QLabel *m_droidGalleryHelp = nullptr;
    QPointer<MascotGallery> m_mascotGallery;
    QPointer<DroidGallerySheet> m_droidGallery;
    QComboBox *m_voicePicker = nullptr;
    QPushButton *m_preview = nullptr;
    QLabel *m_voiceHelp = nullptr;
    QAbstractButton *m_alwaysListening = nullptr;
    QWidget *m_silenceRow = nullptr;
    QComboBox *m_silencePicker = nullptr;
    QLabel *m_alwaysListeningHelp = nullptr;
    QAbstractButton *m_idleChat = nullptr;
    QWidget *m_idleDelayRow = nullptr;
    QComboBox *m_idleDelayPicker = nullptr;
    QWidget *m_idleExtras = nullptr;
    QAbstractButton *m_idleAI = nullptr;
    QWidget *m_dailyCapRow = nullptr;
    QComboBox *m_dailyCapPicker = nullptr;
    QWidget *m_usedTodayRow = nullptr;
    QLabel *m_usedToday = nullptr;
    QLabel *m_spendHelp = nullptr;
    QLineEdit *m_sendCode = nullptr;
    QLabel *m_sendCodeStatus = nullptr;
    QLabel *m_sendCodeHelp = nullptr;
    QList<QToolButton *> m_replyStyles;
    QLabel *m_replyStyleHelp = nullptr;
    QList<QToolButton *> m_screenModes;
    QLabel *m_screenModeHelp = nullptr;
    QAbstractButton *m_speakReplies = nullptr;
    QAbstractButton *m_voiceInput = nullptr;
};
