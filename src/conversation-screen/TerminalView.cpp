/*
 * Lays out the conversation screen and keeps it in step with the view model. The constructor
 * stacks the header, the body or voice face, the speech row and the composer, then connects model
 * signals to sync methods that read the current state and make the widgets match it. View flags
 * such as the expanded panel, the open form and the peek at the transcript live in
 * TerminalViewState, and changing one there sets off the matching sync. Cards and sheets are made
 * on demand, while showing and hiding the screen starts and stops the idle companion and the
 * dictation watchdog.
 */
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/DictationAutoSend.h"

#include "conversation-model/IdleCompanion.h"
#include "conversation-model/Speaker.h"

#include "conversation-model/AgentPoke.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "chrome/ShareSheet.h"
#include "chrome/Transition.h"
#include "conversation-screen/ApprovalCard.h"
#include "conversation-screen/ConversationHistoryView.h"
#include "conversation-screen/SpeechRow.h"
#include "conversation-screen/CenterOverlay.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/CoveredWidgets.h"
#include "conversation-screen/FormWizard.h"
#include "conversation-screen/LiveRunPanel.h"
#include "conversation-screen/LiveTextBox.h"
#include "conversation-screen/FilePicker.h"
#include "conversation-screen/PromptComposerView.h"
#include "conversation-screen/QuestionCard.h"
#include "conversation-screen/RunPill.h"
#include "conversation-screen/TerminalViewState.h"
#include "conversation-screen/TodoChecklist.h"
#include "conversation-screen/HeaderBar.h"
#include "conversation-screen/QueuedNotesTray.h"
#include "conversation-screen/TranscriptList.h"
#include "conversation-screen/VoiceFaceView.h"
#include "config/SettingsStore.h"
#include "images/ImageFileCache.h"
#include "mascots/MascotVoice.h"
#include "core/AppLog.h"
#include "core/LaterSync.h"
#include "project/AppRouter.h"
#include "theme/Color.h"
#include "project/ProjectRoot.h"
#include "theme/ThemeStore.h"
#include "voice/AlwaysListening.h"
#include "voice/VoiceInput.h"
#include "render/FullScreenHTML.h"
#include "render/ShimmerBox.h"
#include "chrome/SymbolIcons.h"

#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QDebug>
#include <QVBoxLayout>

// Where the caller passes no mascot links or no image cache, the screen makes its own and holds
// them in the m_own members. m_mascot and m_images are then built from those, so the owning
// members must be declared, and thus initialised, before them.
TerminalView::TerminalView(TerminalViewModel *vm, ThemeStore &theme, QWidget *parent, Speaker *speaker,
                           std::optional<MascotLinks> mascot, ImageFileCache *images)
    : QWidget(parent)
    , m_vm(vm)
    , m_state(new TerminalViewState(this))
    , m_speaker(speaker)
    , m_ownPoke(mascot ? nullptr : std::make_unique<AgentPoke>())
    , m_ownVoice(mascot ? nullptr : std::make_unique<MascotVoice>())
    , m_mascot(mascot ? *mascot : MascotLinks{*m_ownPoke, *m_ownVoice, vm->settings()})
    , m_theme(theme)
    , m_ownImages(images ? nullptr : std::make_unique<ImageFileCache>())
    , m_images(images ? *images : *m_ownImages)
    , m_autoSend(new DictationAutoSend(*vm, this))
{
    setObjectName(QStringLiteral("terminalView"));
    // A QWidget subclass does not paint a style sheet background by itself; restyle() gives this
    // one a background, which needs this attribute.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new HeaderBar(*m_vm, m_theme, this);
    column->addWidget(m_header);
    connect(m_header, &HeaderBar::helpRequested, this, [this] {
        if (m_helpAction)
            m_helpAction();
        else
            openHelp();
    });
    connect(m_header, &HeaderBar::historyRequested, this, &TerminalView::openHistory);

    TranscriptList::CardHandlers handlers;
    handlers.onCommand = [this](const QString &line) { runCardCommand(line); };
    handlers.onFill = [this](const QString &text) {
        // Must come before setInputText(): the change of text reaches
        // m_autoSend->onInputChanged(), and by then the text has to be known as a fill.
        m_autoSend->noteFilledText(text); // a fill is not a paste: never sent by itself
        m_vm->composer().setInputText(text);
        m_composer->inputField()->setFocus();
    };
    // The card link already carries the action as base64, as a chip does.
    handlers.onAction = [this](const QString &payload) {
        if (!m_vm->agentRun().isRunning())
            m_vm->composer().runAction(payload);
    };
    handlers.onShare = [this](const QString &text) { shareText(text); };
    handlers.speaker = m_speaker;
    // The body: what voice-only mode replaces with the face.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("terminalBody"));
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(0);
    m_transcript = new TranscriptList(*m_vm, handlers, m_mascot, m_theme, m_images, m_body);
    // Parented to the transcript but added to no layout here, so it takes no room in the column.
    m_centerOverlay = new CenterOverlay(*m_vm, m_mascot, m_theme, m_transcript);
    m_bodyColumn->addWidget(m_transcript, 1);
    // Needs m_body and its column, and makes m_liveOverlay, m_liveBox and m_requestHolder, which
    // the code below and the later calls to restyle() and syncVoiceFace() use.
    buildLiveRegions(m_body, m_bodyColumn);
    column->addWidget(m_body, 1);
    m_face = new VoiceFaceView(*m_vm, m_mascot, m_theme, this);
    m_face->hide();
    // Body and face have the same stretch in the column; syncVoiceFace() swaps them, so the one
    // that is up gets the free height.
    column->addWidget(m_face, 1);
    // The expanded run panel stands over the whole screen while a reply
    // streams into the live box beneath it.
    new CoveredWidgets(m_liveOverlay, {m_body, m_face}, this);
    connect(m_face, &VoiceFaceView::transcriptRequested, this, [this] { m_state->setPeekTranscript(true); });
    if (m_speaker) {
        m_speechRow = new SpeechRow(*m_speaker, m_mascot, m_theme, this);
        column->addWidget(m_speechRow);
        // The face is how voice-only output is heard of, so it says when speech fails.
        connect(m_speaker, &Speaker::audioErrorChanged, m_face,
                [this] { m_face->setAudioError(m_speaker->audioError()); });
        // The signal tells of later changes only, so an error that already stands is copied over
        // once.
        m_face->setAudioError(m_speaker->audioError());
    }

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("composerDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    m_backBar = new QPushButton(tr("Back to the face"), this);
    m_backBar->setObjectName(QStringLiteral("backToFaceBar"));
    m_backBar->setFlat(true);
    m_backBar->setCursor(Qt::PointingHandCursor);
    QFont caption = m_backBar->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_backBar->setFont(caption);
    m_backBar->hide();
    column->addWidget(m_backBar);
    connect(m_backBar, &QPushButton::clicked, this, [this] { m_state->setPeekTranscript(false); });
    m_tray = new QueuedNotesTray(*m_vm, m_theme, this);
    column->addWidget(m_tray);
    m_composer = new Composer(*m_vm, m_theme, this);
    column->addWidget(m_composer);
    connect(&m_vm->composer(), &ComposerModel::inputTextChanged, m_autoSend,
            [this] { m_autoSend->onInputChanged(m_vm->composer().inputText()); });
    connect(m_autoSend, &DictationAutoSend::releaseFocus, this, [this] { m_composer->inputField()->clearFocus(); });

    connect(m_transcript, &TranscriptList::tapped, this, [this] { m_composer->inputField()->clearFocus(); });
    connect(m_composer, &Composer::expandRequested, this, [this] {
        auto *sheet = new PromptComposerView(*m_vm, m_theme, this);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    connect(m_composer, &Composer::filePickerRequested, this, [this] {
        TerminalViewModel *vm = m_vm;
        FilePicker::present(this, [vm](const QList<QUrl> &urls) {
            for (const QUrl &url : urls)
                vm->composer().attachFile(url);
        });
    });
    connect(&m_vm->agentRun(), &AgentRun::shareURLChanged, this, &TerminalView::showSharedFile);
    connect(&m_vm->router(), &AppRouter::pendingCommandChanged, this, &TerminalView::takePendingCommand);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &TerminalView::restyle);
    // To the system log only: the program's own log would take a line at every change of the transcript.
    connect(&m_vm->transcript(), &TranscriptModel::linesChanged, this, [this] {
        qInfo().noquote()
            << QStringLiteral("🎨 TerminalView body rendering - lines: %1").arg(m_vm->transcript().lines().size());
    });
    connect(m_state, &TerminalViewState::peekTranscriptChanged, this, [this] { syncVoiceFace(true); });
    // Switching the setting itself is not animated.
    connect(&m_vm->settings(), &SettingsStore::voiceOnlyOutputChanged, this, [this] { syncVoiceFace(false); });
    // The connections above report changes only, so the first state is applied by hand. This comes
    // last because restyle() touches both m_backBar and m_liveOverlay.
    restyle();
    syncVoiceFace(false);
    // A command posted before the screen existed runs now.
    takePendingCommand();
}

// Defined here, where the included headers make AgentPoke, MascotVoice and ImageFileCache complete
// types, as a unique_ptr needs in order to delete them.
TerminalView::~TerminalView() = default;

// Fills the foot of the body from top to bottom: reasoning strip, reply box, request cards, image
// placeholder, to-dos. The run panel's overlay and the pill are made here too, but they are
// children of the screen outside its layout, so placeOverlays() has to size and place them.
void TerminalView::buildLiveRegions(QWidget *parent, QVBoxLayout *column)
{
    m_thinkingStrip = new LiveTextBox(LiveTextBox::Kind::reasoning, m_mascot, m_theme, parent);
    m_thinkingStrip->setObjectName(QStringLiteral("thinkingStrip"));
    column->addWidget(m_thinkingStrip);
    m_liveBox = new LiveTextBox(LiveTextBox::Kind::reply, m_mascot, m_theme, parent);
    m_liveBox->setObjectName(QStringLiteral("liveReplyBox"));
    column->addWidget(m_liveBox);

    // Approval and question cards share this one holder so that syncVoiceFace() can move them
    // between the body and the face together.
    m_requestHolder = new QWidget(parent);
    auto *requests = new QVBoxLayout(m_requestHolder);
    requests->setContentsMargins(0, 0, 0, 0);
    requests->setSpacing(0);
    column->addWidget(m_requestHolder);

    m_shimmerHolder = new QWidget(parent);
    auto *holder = new QVBoxLayout(m_shimmerHolder);
    holder->setContentsMargins(8, 4, 8, 4);
    column->addWidget(m_shimmerHolder);

    m_todos = new TodoChecklist(*m_vm, *m_state, m_theme, parent);
    column->addWidget(m_todos);

    // Over the whole screen: the expanded run panel, and the pill at the top.
    m_liveOverlay = new QWidget(this);
    m_liveOverlay->setObjectName(QStringLiteral("liveRunOverlay"));
    auto *overlay = new QVBoxLayout(m_liveOverlay);
    overlay->setContentsMargins(0, 0, 0, 0);
    m_livePanel = new LiveRunPanel(*m_vm, *m_state, m_mascot, m_theme, m_liveOverlay);
    overlay->addWidget(m_livePanel);
    m_liveOverlay->hide();
    // Each resize starts this timer afresh, so the overlay is prepared only after the size has
    // stood still for 300 ms, and not if it is already showing by then. Dragging a window edge
    // thus leads to one preparation at the end, not one per step.
    m_overlayPreparation = new QTimer(this);
    m_overlayPreparation->setSingleShot(true);
    m_overlayPreparation->setInterval(300);
    connect(m_overlayPreparation, &QTimer::timeout, this, [this] {
        if (!m_liveOverlay->isVisible())
            Transition::prepare(m_vm->later(), m_liveOverlay);
    });
    m_pill = new RunPill(m_theme, m_vm->settings(), this);
    m_pill->hide();
    connect(m_pill, &QPushButton::clicked, this, [this] { m_state->setShowLiveActivity(true); });

    connect(&m_vm->liveRun(), &LiveRun::liveTextChanged, this, &TerminalView::syncLiveRegions);
    connect(&m_vm->liveRun(), &LiveRun::liveThinkingChanged, this, &TerminalView::syncLiveRegions);
    connect(&m_vm->liveRun(), &LiveRun::imageGenVerbChanged, this, &TerminalView::syncImagePlaceholder);
    connect(&m_vm->liveRun(), &LiveRun::pendingApprovalChanged, this, &TerminalView::syncRequestCards);
    connect(&m_vm->liveRun(), &LiveRun::pendingQuestionChanged, this, &TerminalView::syncRequestCards);
    connect(&m_vm->liveRun(), &LiveRun::todosChanged, this,
            [this] { m_todos->setVisible(!m_vm->liveRun().todos().isEmpty()); });
    // The panel and the pill come a pass after the news of a run: whatever
    // brought it (the line sent, the console's start) has its repaint first.
    auto *overlaysSync = new LaterSync(m_vm->later(), this, [this] { syncLiveOverlays(); });
    connect(&m_vm->liveRun(), &LiveRun::isStreamingRunChanged, overlaysSync, &LaterSync::request);
    connect(m_state, &TerminalViewState::showLiveActivityChanged, overlaysSync, &LaterSync::request);
    connect(m_state, &TerminalViewState::showingFormChanged, this, &TerminalView::openFormSheet);
    m_state->followLiveRun(m_vm->liveRun());
    // From here on the new widgets are brought in line with a run that may already be going, since
    // the signals will not repeat what has happened before.
    m_todos->setVisible(!m_vm->liveRun().todos().isEmpty());
    syncLiveRegions();
    syncImagePlaceholder();
    syncRequestCards();
    syncLiveOverlays();
}

// Reply text outranks reasoning. The strip shows only while there is reasoning and no reply; once
// the first reply text arrives the box takes its place, and with both texts empty both are hidden.
void TerminalView::syncLiveRegions()
{
    const QString live = m_vm->liveRun().liveText();
    const QString thought = m_vm->liveRun().liveThinking();
    m_thinkingStrip->setVisible(live.isEmpty() && !thought.isEmpty());
    m_thinkingStrip->setText(thought);
    m_liveBox->setVisible(!live.isEmpty());
    m_liveBox->setText(live);
}

// Matches the cards to the pending approval and question by request id. An unchanged id keeps its
// card, so a repeated signal does not reset it; a different id retires the card and builds a new
// one; no request just retires it. syncVoiceFace() calls this as well, because the face limits
// which card may show.
void TerminalView::syncRequestCards()
{
    // A card stays while its request does; a card may be answering from
    // inside its own click, so one that goes is let go after that. The
    // focus it held goes back to the input, never on to the next button
    // in the window, which a typed space would press.
    auto retire = [this](QWidget *card) {
        // Read before hide(), because Qt moves the focus on when a focused widget is hidden and
        // the answer would then be lost.
        QWidget *focused = window()->focusWidget();
        const bool heldFocus = focused && (focused == card || card->isAncestorOf(focused));
        card->hide();
        card->deleteLater();
        if (heldFocus)
            m_composer->inputField()->setFocus(Qt::OtherFocusReason);
    };
    const auto approval = m_vm->liveRun().pendingApproval();
    // If the card belongs to request "a" and "b" is now pending, the card is retired and the
    // pointer cleared, so the next test builds the card for "b" in the same call.
    if (m_approval && (!approval || m_approval->property("requestId").toString() != approval->id)) {
        retire(m_approval);
        m_approval = nullptr;
    }
    if (approval && !m_approval) {
        m_approval = new ApprovalCard(*m_vm, *approval, m_theme, m_requestHolder);
        m_approval->setProperty("requestId", approval->id);
        // Index 0 keeps the approval above the question whichever came first; a retired card may
        // still sit in the layout, hidden, until it is deleted.
        static_cast<QVBoxLayout *>(m_requestHolder->layout())->insertWidget(0, m_approval);
        m_approval->setVisible(true);
    }
    const auto question = m_vm->liveRun().pendingQuestion();
    if (m_question && (!question || m_question->property("requestId").toString() != question->id)) {
        retire(m_question);
        m_question = nullptr;
    }
    if (question && !m_question) {
        m_question = new QuestionCard(*m_vm, *m_state, *question, m_mascot, m_theme, m_requestHolder);
        m_question->setProperty("requestId", question->id);
        m_requestHolder->layout()->addWidget(m_question);
    }
    // Under the face only one card: the question before the approval.
    if (m_approval)
        m_approval->setVisible(!(faceShown() && m_question));
    // Without a card the holder is hidden too, so it takes no space in the column.
    m_requestHolder->setVisible(m_approval || m_question);
}

// Peeking puts the face aside without changing the setting: with voice-only output on and the peek
// on, the body shows along with the bar that leads back.
bool TerminalView::faceShown() const
{
    return m_vm->settings().voiceOnlyOutput() && !m_state->peekTranscript();
}

// Swaps the body and the face and takes the request cards along. The holder moves before the swap,
// so a pending card is already on the side that is about to appear.
void TerminalView::syncVoiceFace(bool animate)
{
    const bool face = faceShown();
    if (face) {
        m_face->holdCard(m_requestHolder);
    } else if (m_requestHolder->parentWidget() != m_body) {
        m_face->releaseCard(m_requestHolder);
        // Puts the holder back right after the reply box. In the order built by buildLiveRegions()
        // the box is at index 2, after the transcript and the strip, so the holder returns to
        // index 3, above the image placeholder.
        m_bodyColumn->insertWidget(m_bodyColumn->indexOf(m_liveBox) + 1, m_requestHolder);
    }
    QWidget *shown = face ? static_cast<QWidget *>(m_face) : m_body;
    QWidget *gone = face ? m_body : static_cast<QWidget *>(m_face);
    // isHidden() looks at the widget's own flag, not at whether the screen is up. If the right
    // side is already in place, as when the peek changes with voice-only output off, nothing is
    // animated and the plain hide and show below change nothing.
    if (animate && shown->isHidden()) {
        Transition::leave(m_vm->later(), gone, Transition::Edge::none, Transition::ShortMs);
        Transition::enter(m_vm->later(), shown, Transition::Edge::none, Transition::ShortMs);
    } else {
        gone->hide();
        shown->show();
    }
    m_backBar->setVisible(m_vm->settings().voiceOnlyOutput() && m_state->peekTranscript());
    // Whether the approval must give way to the question depends on the face, so the cards are
    // worked out again after the swap.
    syncRequestCards();
}

// Decides between the panel and the pill, which exclude each other. The expanded flag alone brings
// the panel; the pill needs a streaming run and no panel. A transition starts only where the
// wanted state differs from what is visible, so calling this again with nothing changed does not
// replay one.
void TerminalView::syncLiveOverlays()
{
    const bool expanded = m_state->showLiveActivity();
    const bool pill = m_vm->liveRun().isStreamingRun() && !expanded;
    // Comes before the transitions, because placeOverlays() does not move an overlay that is
    // already on its way.
    placeOverlays();
    // The panel comes up from the bottom edge, the pill down from the top.
    if (expanded != m_liveOverlay->isVisible()) {
        if (expanded)
            Transition::enter(m_vm->later(), m_liveOverlay, Transition::Edge::bottom, Transition::LongMs);
        else
            Transition::leave(m_vm->later(), m_liveOverlay, Transition::Edge::bottom, Transition::LongMs);
    }
    if (pill != m_pill->isVisible()) {
        if (pill)
            Transition::enter(m_vm->later(), m_pill, Transition::Edge::top, Transition::LongMs);
        else
            Transition::leave(m_vm->later(), m_pill, Transition::Edge::top, Transition::LongMs);
    }
    m_liveOverlay->raise();
    m_pill->raise();
}

void TerminalView::placeOverlays()
{
    // A panel or pill on its way in keeps moving; it ends where it belongs.
    if (!Transition::isRunning(m_liveOverlay))
        m_liveOverlay->setGeometry(rect());
    else
        m_liveOverlay->resize(size());
    // The pill's label sits in a layout the button's own size hint ignores.
    const QSize pill
        = m_pill->layout() ? m_pill->layout()->sizeHint().expandedTo(m_pill->sizeHint()) : m_pill->sizeHint();
    // The size is set even in mid-transition; only the move waits. In a screen 400 wide, a pill
    // 120 wide is put at x = (400 - 120) / 2 = 140.
    m_pill->resize(pill);
    if (!Transition::isRunning(m_pill))
        m_pill->move((width() - m_pill->width()) / 2, PillTopInset);
    // The stacking order, from the bottom up, is panel, pill, help page.
    m_liveOverlay->raise();
    m_pill->raise();
    if (m_help)
        m_help->raise();
}

// Runs whenever the form in the state changes, also when it is cleared; the empty request then
// ends the call at once.
void TerminalView::openFormSheet()
{
    const auto request = m_state->showingForm();
    if (!request || m_formSheet)
        return; // one form at a time: the row shows again while its sheet is open
    QPointer<TerminalView> self(this);
    m_formSheet = new FormWizard(
        *request,
        [self](const QStringList &answers) {
            if (!self)
                return;
            // Clearing the form leads back into openFormSheet(), which finds no request and
            // returns. The answers are handed over only after that.
            self->m_state->setShowingForm(std::nullopt);
            self->m_vm->liveRun().answerQuestionItems(answers);
        },
        m_theme, this);
    m_formSheet->setObjectName(QStringLiteral("formSheet"));
    // The sheet deletes itself on closing, so the test of m_formSheet above relies on the pointer
    // turning null then; otherwise no second form could open.
    m_formSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_formSheet, &QDialog::rejected, this, [self] {
        if (self)
            self->m_state->setShowingForm(std::nullopt); // closed without an answer: the question stays pending
    });
    // Whatever had the focus before the sheet may be gone with its question.
    connect(m_formSheet, &QDialog::accepted, this, [self] {
        if (self)
            self->m_composer->inputField()->setFocus(Qt::OtherFocusReason);
    });
    m_formSheet->open();
}

// Shows one shimmering box while an image is being made. The verb "Creating" gives the label
// "Creating image…"; the same label keeps the box as it is, a new one replaces it, and no verb
// removes it.
void TerminalView::syncImagePlaceholder()
{
    const auto verb = m_vm->liveRun().imageGenVerb();
    if (!verb) {
        delete m_shimmer;
        m_shimmer = nullptr;
        m_shimmerHolder->hide();
        return;
    }
    const QString label = *verb + QStringLiteral(" image…");
    if (!m_shimmer || m_shimmer->label() != label) {
        // Deleting a widget also takes it out of its layout, so the holder never has two boxes; on
        // the first call the pointer is null and the delete does nothing.
        delete m_shimmer;
        m_shimmer = new ShimmerBox(label, m_theme, m_shimmerHolder);
        m_shimmerHolder->layout()->addWidget(m_shimmer);
    }
    m_shimmerHolder->show();
}

// Sends the router's pending command as if it had been typed. Clearing it can call this method
// again through pendingCommandChanged; the nested call finds no command and returns.
void TerminalView::takePendingCommand()
{
    AppRouter &router = m_vm->router();
    const auto command = router.pendingCommand();
    if (!command)
        return;
    router.setPendingCommand(std::nullopt); // taken once, before the model is touched
    if (m_vm->agentRun().isRunning())
        return; // dropped during a run
    m_vm->composer().setInputText(*command);
    m_vm->composer().submit(false);
}

// During a run the line is ignored before the input is touched, so a draft stays. Otherwise the
// line replaces whatever the input held and is sent at once.
void TerminalView::runCardCommand(const QString &line)
{
    if (m_vm->agentRun().isRunning())
        return;
    m_vm->composer().setInputText(line);
    m_vm->composer().submit(false);
}

// A coroutine that waits for the help text without blocking the screen. A QCoro task starts at
// once and goes on even if its caller drops it, as the header's help handler does. Without a
// dispatcher no page opens.
QCoro::Task<> TerminalView::openHelp()
{
    QPointer<TerminalView> self(this);
    ConversationDispatcher *dispatcher = m_vm->agentRun().resolveDispatcher();
    if (!dispatcher)
        co_return;
    // Not a console line: the last line's state (did it run the agent?) stays.
    const QString page = co_await dispatcher->capabilityNote();
    // The screen may have been destroyed during the wait, so from here on it is reached only
    // through the guarded pointer.
    if (!self)
        co_return;
    self->showHelpPage(page);
}

void TerminalView::showHelpPage(const QString &html)
{
    closeHelp();
    m_help = new FullScreenHTML(
        html, QStringLiteral("Help"), m_theme, [this] { closeHelp(); }, this);
    // Changing the window flags hides a widget, so show() has to come after this.
    m_help->setWindowFlags(Qt::Widget); // an overlay over the screen, not a window of its own
    // Lifts any minimum size, so that the page can take the screen's exact rectangle however small
    // it is.
    m_help->setMinimumSize(0, 0);
    m_help->setGeometry(rect());
    m_help->show();
    m_help->raise();
}

// The page's own close callback ends up here, so the page may still be running its code;
// deleteLater() lets that finish. Clearing m_help at once keeps resizeEvent() and placeOverlays()
// from touching a page that is going.
void TerminalView::closeHelp()
{
    if (m_help)
        m_help->deleteLater();
    m_help = nullptr;
}

void TerminalView::openHistory()
{
    ConversationStore *conversations = m_vm->services().conversations;
    // One history at a time, and none without a store. The view deletes itself on closing, so
    // m_history must turn null then for the next request to get through.
    if (m_history || !conversations)
        return;
    QPointer<TerminalView> self(this);
    m_history = new ConversationHistoryView(
        *conversations,
        [self](const SavedConversation &conversation) {
            if (self)
                self->m_vm->transcript().continueConversation(conversation);
        },
        m_theme, this);
    m_history->setAttribute(Qt::WA_DeleteOnClose);
    m_history->open();
}

void TerminalView::shareText(const QString &text)
{
    presentShare(ShareSheet::forText(text, m_theme, this), false);
}

void TerminalView::showSharedFile()
{
    const auto url = m_vm->agentRun().shareURL();
    // Clearing the URL after a share brings another call, which ends here.
    if (!url)
        return;
    presentShare(ShareSheet::forFile(url->toLocalFile(), currentProjectRootPath(), m_theme, this), true);
}

void TerminalView::presentShare(ShareSheet *sheet, bool sharedFile)
{
    if (m_share)
        m_share->close(); // one share sheet at a time: the newest wins
    m_share = sheet;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    QPointer<TerminalView> self(this);
    // QDialog sends finished however the sheet is closed, so the URL is cleared after a cancelled
    // share as well as a completed one. A text share passes false, having no URL to clear.
    connect(sheet, &QDialog::finished, this, [self, sharedFile] {
        if (self && sharedFile)
            self->m_vm->agentRun().clearShareURL(); // the next share of the same file shows again
    });
    sheet->open();
}

// Theme colours are written into style strings and icons as fixed values, so all of them are built
// again at each appearance change. The selectors go by object name: renaming terminalView,
// composerDivider or liveRunOverlay means changing them here too.
void TerminalView::restyle()
{
    const Palette palette = m_theme.palette();
    // The run panel's scrolling stage shows the overlay's background through it.
    setStyleSheet(
        QStringLiteral(
            "#terminalView { background: %1; } #composerDivider { background: %2; border: none; }"
            "#liveRunOverlay QScrollArea { background: transparent; border: none; }"
            "#liveRunOverlay QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
            "QScrollBar::handle:vertical { background: rgba(128,128,128,0.45); border-radius: 4px; min-height: 24px; }"
            "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
            "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
            .arg(Color::hexString(Color::fromHex(palette.background)),
                 Color::hexString(Color::fromHex(palette.border))));
    const QColor accent = Color::fromHex(palette.accent);
    m_backBar->setIcon(SymbolIcons::icon(QStringLiteral("chevron.up"), accent, 12));
    m_backBar->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; padding: 6px 0; }")
            .arg(accent.name(), Color::fromHex(palette.surface).name()));
    // Filled from an opaque palette, the overlay counts as opaque: while it is
    // up, a change in it does not repaint the transcript hidden beneath.
    QPalette overlay = m_liveOverlay->palette();
    overlay.setColor(QPalette::Window, Color::fromHex(palette.background));
    m_liveOverlay->setPalette(overlay);
    m_liveOverlay->setAutoFillBackground(true);
}

void TerminalView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The help page is in no layout either, so it follows the screen's size only through this
    // line.
    if (m_help)
        m_help->setGeometry(rect());
    placeOverlays();
    m_overlayPreparation->start();
}

void TerminalView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    appLog(QStringLiteral("👁️ TerminalView appeared"));
    // Reloaded before the check below, so that the check sees the current list.
    m_vm->liveRun().reloadTodos();
    // Only the first showing clears a finished list; on later ones the completed items stay
    // visible.
    if (!m_appeared) {
        m_appeared = true;
        const QList<TodoItem> todos = m_vm->liveRun().todos();
        // all_of is true for an empty range, so the empty list is ruled out first.
        const bool allDone = !todos.isEmpty() && std::all_of(todos.begin(), todos.end(), [](const TodoItem &item) {
            return item.status == TodoItem::Status::completed;
        });
        if (allDone)
            m_vm->liveRun().clearTodos();
    }
    m_composer->inputField()->setFocus();
    // A window coming back from being minimised can bring a show event too. hideEvent() leaves the
    // companion running in that case, so start() may be called on one that is already running.
    startIdleCompanion();
    if (m_watchdog)
        m_watchdog->start();
}

// The companion sees this conversation while the screen is up: its project
// environment, open to-dos, whether anything was said yet and whether the
// agent is busy. Once the model is gone it sees a busy, empty session.
void TerminalView::startIdleCompanion()
{
    IdleCompanion *companion = m_vm->services().companion;
    if (!companion)
        return;
    // The companion keeps the provider and can call it after this method has returned, so it
    // captures a guarded pointer to the model and nothing of the screen.
    QPointer<TerminalViewModel> model(m_vm);
    companion->setContextProvider([model] {
        if (!model)
            return IdleCompanion::Context{};
        const QList<TodoItem> todos = model->liveRun().todos();
        // Whatever is not completed counts as open: of three to-dos with one completed, two are
        // open.
        const int open = int(std::count_if(todos.begin(), todos.end(), [](const TodoItem &item) {
            return item.status != TodoItem::Status::completed;
        }));
        return IdleCompanion::Context{model->agentRun().activeEnv(), open, !model->transcript().lines().isEmpty(),
                                      model->hasActivity()};
    });
    companion->start();
}

void TerminalView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window is the user stepping away, not the screen going.
    IdleCompanion *companion = m_vm->services().companion;
    // A spontaneous event comes from the window system, as when the window is minimised. The test
    // covers the companion alone; the watchdog and microphone below stop in either case.
    if (!event->spontaneous() && companion)
        companion->stop();
    // Leaving the screen closes the microphone at once.
    if (m_watchdog)
        m_watchdog->stopTimer();
    // The watchdog's timer is stopped first, so it is no longer running when listening ends.
    if (m_voiceInput && m_voiceInput->isListening())
        m_voiceInput->stop();
}

// Works before or after the screen is shown: showEvent() starts a watchdog that was set earlier,
// and the visibility test at the end starts one that arrives later.
void TerminalView::setDictation(VoiceInput *input, AlwaysListening *watchdog)
{
    m_voiceInput = input;
    m_watchdog = watchdog;
    m_autoSend->setDictation(input, watchdog);
    m_composer->setDictation(input, [this] { m_autoSend->toggleDictation(); });
    if (watchdog) {
        QPointer<TerminalViewModel> vm(m_vm);
        // A model that is gone counts as busy, the same answer the idle companion gets.
        watchdog->setIsBusy([vm] { return !vm || vm->hasActivity(); });
        if (isVisible())
            watchdog->start();
    }
}
