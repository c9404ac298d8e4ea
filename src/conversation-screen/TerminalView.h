#pragma once

#include "chrome/ShareSheet.h"
#include "conversation-screen/ConversationHistoryView.h"
#include "conversation-screen/FormWizard.h"
#include "mascots-screen/AgentAvatar.h"
#include "render/FullScreenHTML.h"
#include "voice/AlwaysListening.h"
#include "voice/VoiceInput.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <QWidget>

#include <QCoro/QCoroTask>

class ApprovalCard;
class DictationAutoSend;
class Speaker;
class SpeechRow;
class CenterOverlay;
class Composer;
class LiveRunPanel;
class LiveTextBox;
class QuestionCard;
class RunPill;
class TerminalViewState;
class ThemeStore;
class TodoChecklist;
class HeaderBar;
class ImageFileCache;
class QLabel;
class QueuedNotesTray;
class ShimmerBox;
class TerminalViewModel;
class TranscriptList;
class VoiceFaceView;
class QPushButton;
class QTimer;
class QVBoxLayout;

// The conversation screen of one agent console. It owns no conversation
// state: every region reads the published state of the model it is given and
// every user action ends in a model operation or in this screen's own state
// (help shown, history shown).
class TerminalView : public QWidget
{
    Q_OBJECT

public:
    // Points between the top edge and the run pill.
    static constexpr int PillTopInset = 6;

    // Without a model the screen makes its own, kept for the screen's life.
    // A view of `vm`, which outlives it.
    // `speaker` is the shared speaker of Read aloud and the speech row (none
    // leaves both out). Every avatar on the screen shares `mascot`, which
    // outlives the screen; without it the screen keeps a poke and a voice of
    // its own for its avatars. The screen's views follow `theme`, which
    // outlives it. Picture rows read `images` (likewise; without one, a
    // cache of the screen's own).
    TerminalView(TerminalViewModel *vm, ThemeStore &theme, QWidget *parent = nullptr, Speaker *speaker = nullptr,
                 std::optional<MascotLinks> mascot = std::nullopt, ImageFileCache *images = nullptr);
    ~TerminalView() override;

    TerminalViewModel &model() const { return *m_vm; }
    // The pokes and voice every avatar on the screen shares.
    MascotLinks mascot() const { return m_mascot; }
    // The appearance every view on the screen follows.
    ThemeStore &theme() const { return m_theme; }
    HeaderBar *headerBar() const { return m_header; }
    TranscriptList *transcript() const { return m_transcript; }
    Composer *composer() const { return m_composer; }
    QueuedNotesTray *queuedNotesTray() const { return m_tray; }
    TerminalViewState &state() const { return *m_state; }
    LiveTextBox *liveReplyBox() const { return m_liveBox; }
    LiveTextBox *thinkingStrip() const { return m_thinkingStrip; }
    ApprovalCard *approvalCard() const { return m_approval; }
    CenterOverlay *centerOverlay() const { return m_centerOverlay; }
    QuestionCard *questionCard() const { return m_question; }
    TodoChecklist *todoChecklist() const { return m_todos; }
    LiveRunPanel *liveRunPanel() const { return m_livePanel; }
    RunPill *runPill() const { return m_pill; }
    ShimmerBox *imagePlaceholder() const { return m_shimmer; }
    FullScreenHTML *helpOverlay() const { return m_help; }
    bool showHelp() const { return m_help != nullptr; }
    // The several-questions form while it is open.
    FormWizard *formSheet() const { return m_formSheet; }
    // Voice-only mode: the face in place of the body, and the bar back to it.
    VoiceFaceView *voiceFace() const { return m_face; }
    QWidget *body() const { return m_body; }
    QPushButton *backToFaceBar() const { return m_backBar; }

    // Fetches the help page from the conversation's interpreter and shows it.
    QCoro::Task<> openHelp();
    // With an action set, the header's Help runs it instead of showing the
    // page here (the main window shows help in its own sheet).
    void setHelpAction(std::function<void()> action) { m_helpAction = std::move(action); }
    // The conversations sheet, window-modal; a pick continues that conversation.
    void openHistory();
    ConversationHistoryView *historySheet() const { return m_history; }
    // Our share dialog for a text (a reply's Share) and for the file the
    // agent shared; each shows until closed.
    void shareText(const QString &text);
    ShareSheet *shareSheet() const { return m_share; }
    SpeechRow *speechRow() const { return m_speechRow; }
    // The rules of auto-send, the spoken send code and dictation.
    DictationAutoSend &autoSend() const { return *m_autoSend; }
    // The shared dictation engine and its hands-free watchdog (either may be
    // none): the composer offers the dictation button, the watchdog runs
    // while the screen is shown.
    void setDictation(VoiceInput *input, AlwaysListening *watchdog);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startIdleCompanion();
    void buildLiveRegions(QWidget *parent, QVBoxLayout *column);
    void syncLiveRegions();
    void syncRequestCards();
    bool faceShown() const;
    void syncVoiceFace(bool animate);
    void syncLiveOverlays();
    void openFormSheet();
    void placeOverlays();
    void syncImagePlaceholder();
    void takePendingCommand();
    void showHelpPage(const QString &html);
    void closeHelp();
    void restyle();
    void runCardCommand(const QString &line);
    void showSharedFile();
    void presentShare(ShareSheet *sheet, bool sharedFile);

    TerminalViewModel *m_vm;
    HeaderBar *m_header;
    TranscriptList *m_transcript;
    TerminalViewState *m_state;
    LiveTextBox *m_thinkingStrip = nullptr;
    LiveTextBox *m_liveBox = nullptr;
    QWidget *m_requestHolder = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyColumn = nullptr;
    VoiceFaceView *m_face = nullptr;
    QPushButton *m_backBar = nullptr;
    ApprovalCard *m_approval = nullptr;
    CenterOverlay *m_centerOverlay = nullptr;
    QuestionCard *m_question = nullptr;
    TodoChecklist *m_todos = nullptr;
    LiveRunPanel *m_livePanel = nullptr;
    QWidget *m_liveOverlay = nullptr;
    // Readies the run panel's next way in once the screen's size has settled.
    QTimer *m_overlayPreparation = nullptr;
    RunPill *m_pill = nullptr;
    ShimmerBox *m_shimmer = nullptr;
    QWidget *m_shimmerHolder = nullptr;
    QueuedNotesTray *m_tray;
    Composer *m_composer;
    QPointer<FullScreenHTML> m_help;
    std::function<void()> m_helpAction;
    QPointer<FormWizard> m_formSheet;
    QPointer<ConversationHistoryView> m_history;
    QPointer<ShareSheet> m_share;
    Speaker *m_speaker = nullptr;
    std::unique_ptr<AgentPoke> m_ownPoke;
    std::unique_ptr<MascotVoice> m_ownVoice;
    MascotLinks m_mascot;
    ThemeStore &m_theme;
    std::unique_ptr<ImageFileCache> m_ownImages;
    ImageFileCache &m_images;
    SpeechRow *m_speechRow = nullptr;
    DictationAutoSend *m_autoSend = nullptr;
    QPointer<VoiceInput> m_voiceInput;
    QPointer<AlwaysListening> m_watchdog;
    bool m_appeared = false;
};
