#pragma once

#include "mascots-screen/AgentAvatar.h"
#include "render/HeightCachingLabel.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>

class LiveRun;
class QLabel;
class QScrollArea;
class QScrollBar;
class QStackedLayout;
class QTimer;
class QToolButton;
class QVBoxLayout;
class RotatingSparkle;
class SolidPane;
class StreamingText;
class TerminalViewModel;
class TerminalViewState;
class ThemeStore;

// The expanded view of a streaming agent run over the whole screen: a header
// with the elapsed time and tokens, Stop and Minimize; the to-do list and the
// image placeholder when there are any; and a stage that shows the pipeline
// phase, the thinking mascot, or the reasoning and the reply as they stream.
class LiveRunPanel : public QWidget
{
    Q_OBJECT

public:
    enum class Stage { phase, thinking, empty, transcript };

    static constexpr double RevealRate = 1100;
    static constexpr double MaxLagSeconds = 0.3;
    // The panel's labels are laid out whole at every step of the reveal, so
    // they show a shorter newest part than the live boxes.
    static constexpr qsizetype PanelTailChars = 3000;

    LiveRunPanel(TerminalViewModel &vm, TerminalViewState &state, MascotLinks links, ThemeStore &theme,
                 QWidget *parent = nullptr);

    // "75s · 1.2k tok"
    static QString counterText(qint64 seconds, qint64 tokens);
    QString titleText() const;

    Stage stage() const { return m_stage; }
    QString shownCounter() const;
    QString shownReasoning() const;
    QString shownReply() const;
    bool showsTodos() const;
    bool showsImagePlaceholder() const;
    QToolButton *stopButton() const { return m_stop; }
    QToolButton *minimizeButton() const { return m_minimize; }

    // Tests replace the clock that the counter reads.
    void setNowForTesting(std::function<QDateTime()> now);
    void refreshCounter();

private:
    void refresh();
    void refreshStage();
    void buildStage();
    void buildTranscriptStage();
    void followEnd(QScrollBar *bar);
    void styleTranscriptStage();
    void styleHeader();
    void refreshExtras();
    void refreshTexts();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    LiveRun &m_live;
    TerminalViewState &m_state;
    MascotLinks m_mascot;
    std::function<QDateTime()> m_now;
    Stage m_stage = Stage::thinking;
    QString m_stagePhase;
    bool m_stageBuildQueued = false;
    QLabel *m_title;
    RotatingSparkle *m_sparkle;
    QLabel *m_counter;
    QTimer *m_counterTimer;
    QToolButton *m_stop;
    QToolButton *m_minimize;
    QVBoxLayout *m_extras;
    QPointer<QWidget> m_todos;
    QPointer<QWidget> m_imagePlaceholder;
    QWidget *m_stageHolder;
    QVBoxLayout *m_stageLayout;
    QPointer<QWidget> m_stageWidget;
    QWidget *m_transcriptStage = nullptr;
    QLabel *m_reasoningTitle = nullptr;
    QPointer<QScrollArea> m_transcript;
    SolidPane *m_transcriptContent = nullptr;
    QPointer<QWidget> m_reasoningSection;
    QPointer<HeightCachingLabel> m_reasoning;
    QPointer<StreamingText> m_reply;
    bool m_followsEnd = true;
};
