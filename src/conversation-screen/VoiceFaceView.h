#pragma once

#include "mascots-screen/AgentAvatar.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class SuggestionTicker;
class TerminalViewModel;
class ThemeStore;

// The face as a button: a double click pokes the mascot and nothing else; a
// single click waits out the double-click interval, then asks for the
// transcript. The keyboard or accessibility press asks at once.
class VoiceFaceButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit VoiceFaceButton(AgentAvatar *avatar, QWidget *parent = nullptr);

    AgentAvatar *avatar() const { return m_avatar; }
    // A single click waiting out the double-click interval.
    bool isTranscriptPending() const { return m_singleClick.isActive(); }
    QSize sizeHint() const override;

signals:
    void transcriptRequested();

protected:
    void paintEvent(QPaintEvent *) override {}
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    AgentAvatar *m_avatar;
    QTimer m_singleClick;
    bool m_swallowRelease = false;
};

// What the conversation screen shows in voice-only mode in place of its
// body: the suggestion ticker while no run is going, the agent's large face,
// and under it the pending question's card (else the approval's).
class VoiceFaceView : public QWidget
{
    Q_OBJECT

public:
    static constexpr double FaceSize = 190;
    static constexpr int CardGap = 18;

    VoiceFaceView(TerminalViewModel &vm, MascotLinks links, ThemeStore &theme, QWidget *parent = nullptr);

    SuggestionTicker *ticker() const { return m_ticker; }
    VoiceFaceButton *faceButton() const { return m_face; }
    AgentAvatar *avatar() const { return m_face->avatar(); }
    QLabel *audioErrorLabel() const { return m_audioError; }

    // The card shown under the face; the view holds it until it is taken back.
    void holdCard(QWidget *card);
    void releaseCard(QWidget *card);
    // The speaker's audio failure, when it reports one; empty hides it.
    void setAudioError(const QString &text);

signals:
    void transcriptRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void syncTicker();
    void syncMood();
    void restyle();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    SuggestionTicker *m_ticker;
    VoiceFaceButton *m_face;
    QVBoxLayout *m_cardSlot;
    QLabel *m_audioError;
    QTimer m_moodTimer;
};
