#pragma once

#include "render/FullScreenHTML.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

class Composer;
class HeaderBar;
class QLabel;
class QueuedNotesTray;
class ShimmerBox;
class StreamingText;
class TerminalViewModel;
class TranscriptList;

// The conversation screen of one agent console. It owns no conversation
// state: every region reads the published state of the model it is given and
// every user action ends in a model operation or in this screen's own state
// (help shown, history shown).
class TerminalView : public QWidget
{
    Q_OBJECT

public:
    // Without a model the screen makes its own, kept for the screen's life.
    explicit TerminalView(TerminalViewModel *vm = nullptr, QWidget *parent = nullptr);

    TerminalViewModel &model() const { return *m_vm; }
    HeaderBar *headerBar() const { return m_header; }
    TranscriptList *transcript() const { return m_transcript; }
    Composer *composer() const { return m_composer; }
    QueuedNotesTray *queuedNotesTray() const { return m_tray; }
    QWidget *liveReplyBox() const { return m_liveBox; }
    StreamingText *liveReplyText() const { return m_liveText; }
    QWidget *thinkingStrip() const { return m_thinkingStrip; }
    ShimmerBox *imagePlaceholder() const { return m_shimmer; }
    FullScreenHTML *helpOverlay() const { return m_help; }
    bool showHelp() const { return m_help != nullptr; }

    // Fetches the help page from the conversation's interpreter and shows it.
    QCoro::Task<> openHelp();
    void openHistory();
    void attachFiles(const QStringList &paths);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildLiveRegions(QWidget *parent, class QVBoxLayout *column);
    void syncLiveRegions();
    void syncImagePlaceholder();
    void takePendingCommand();
    void showHelpPage(const QString &html);
    void closeHelp();
    void restyle();
    void runCardCommand(const QString &line);

    TerminalViewModel *m_vm;
    HeaderBar *m_header;
    TranscriptList *m_transcript;
    QWidget *m_thinkingStrip = nullptr;
    QLabel *m_thinkingText = nullptr;
    QWidget *m_liveBox = nullptr;
    StreamingText *m_liveText = nullptr;
    ShimmerBox *m_shimmer = nullptr;
    QWidget *m_shimmerHolder = nullptr;
    QueuedNotesTray *m_tray;
    Composer *m_composer;
    QPointer<FullScreenHTML> m_help;
    bool m_appeared = false;
};
