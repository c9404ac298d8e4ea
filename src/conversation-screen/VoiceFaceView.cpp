/*
 * Shows the agent's face in place of the transcript, with a suggestion band above it and a held
 * card and an audio error below. A single click on the face asks for the transcript and a double
 * click pokes the mascot, so a single click is acted on only once the double-click time has
 * passed. The view passes the button's request on as its own signal. Mood and feeling are read
 * from the view model when the run's signals fire, and once a second while the view is visible.
 */
#include "conversation-screen/VoiceFaceView.h"

#include "conversation-model/AgentPoke.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/SuggestionTicker.h"
#include "mascots-screen/AgentAvatar.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

VoiceFaceButton::VoiceFaceButton(AgentAvatar *avatar, QWidget *parent)
    : QAbstractButton(parent)
    , m_avatar(avatar)
{
    setObjectName(QStringLiteral("voiceFace"));
    setAccessibleName(tr("Show the transcript"));
    setAccessibleDescription(tr("Double tap the face to change its expression"));
    setCursor(Qt::PointingHandCursor);
    m_avatar->setParent(this);
    // Presses on the picture must reach the button, which tells single from double clicks.
    m_avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_avatar, 0, Qt::AlignCenter);
    m_singleClick.setSingleShot(true);
    // Never early: a coarse timer may fire before the second click could come.
    m_singleClick.setTimerType(Qt::PreciseTimer);
    connect(&m_singleClick, &QTimer::timeout, this, &VoiceFaceButton::transcriptRequested);
    // Keyboard and accessibility presses arrive as clicks; the mouse never does.
    connect(this, &QAbstractButton::clicked, this, &VoiceFaceButton::transcriptRequested);
}

QSize VoiceFaceButton::sizeHint() const
{
    return m_avatar->sizeHint();
}

// The base class is not called, so it never sees the mouse go down and emits no clicked for it.
// Clearing the flag stops a swallow left from an earlier double click from eating this click's
// release.
void VoiceFaceButton::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    m_swallowRelease = false;
}

void VoiceFaceButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (m_swallowRelease) {
        m_swallowRelease = false; // the second release of a double click
        return;
    }
    // Letting go outside the face cancels the click. With an interval of 400 ms, a click released
    // at 0 asks for the transcript at 400, unless a second press at 250 stops the timer.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_singleClick.start(QApplication::doubleClickInterval());
}

// Qt sends this in place of the second press, so the order is press, release, double click,
// release. The first release has started the timer, which must stop here, and the last one must
// not start it again.
void VoiceFaceButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    m_singleClick.stop();
    m_swallowRelease = true;
    m_avatar->links().poke.poke();
}

VoiceFaceView::VoiceFaceView(TerminalViewModel &vm, MascotLinks links, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_ticker(new SuggestionTicker(vm, theme, this))
    , m_face(new VoiceFaceButton(new AgentAvatar(vm.avatarMood(), FaceSize, links, theme), this))
    , m_cardSlot(new QVBoxLayout)
    , m_audioError(new QLabel(this))
{
    setObjectName(QStringLiteral("voiceFaceRegion"));
    setAccessibleName(tr("Agent. Replies are spoken; the transcript is saved."));
    setAutoFillBackground(true);
    avatar()->setPokeOnDoubleTap(false);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_ticker->setFixedHeight(SuggestionTicker::BandHeight);
    stack->addWidget(m_ticker);
    // This stretch and the equal one at the end keep the face, card and error centred in the space
    // under the band.
    stack->addStretch(1);
    stack->addWidget(m_face, 0, Qt::AlignHCenter);
    m_cardSlot->setContentsMargins(0, CardGap, 0, 0);
    stack->addLayout(m_cardSlot);
    m_audioError->setObjectName(QStringLiteral("voiceAudioError"));
    m_audioError->setTextFormat(Qt::PlainText);
    m_audioError->setWordWrap(true);
    m_audioError->setAlignment(Qt::AlignHCenter);
    m_audioError->setContentsMargins(24, 14, 24, 0);
    QPalette orange = m_audioError->palette();
    orange.setColor(QPalette::WindowText, QColor(0xff, 0x95, 0x00));
    m_audioError->setPalette(orange);
    m_audioError->hide();
    stack->addWidget(m_audioError);
    stack->addStretch(1);

    connect(m_face, &VoiceFaceButton::transcriptRequested, this, &VoiceFaceView::transcriptRequested);
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, this, &VoiceFaceView::syncTicker);
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, this, &VoiceFaceView::syncMood);
    // The list deduces one pointer type, so a signal added here must have the same signature as
    // the others.
    for (auto signal : {&LiveRun::pendingQuestionChanged, &LiveRun::pendingApprovalChanged,
                        &LiveRun::pendingProjectFormChanged, &LiveRun::agentFeelingChanged})
        connect(&m_vm.liveRun(), signal, this, &VoiceFaceView::syncMood);
    // A reported feeling counts for a while only: the mood is read again as time passes.
    m_moodTimer.setInterval(1000);
    connect(&m_moodTimer, &QTimer::timeout, this, &VoiceFaceView::syncMood);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &VoiceFaceView::restyle);
    // The signals report changes only, so the starting state is read here.
    syncTicker();
    syncMood();
    restyle();
}

void VoiceFaceView::holdCard(QWidget *card)
{
    if (card->parentWidget() != this)
        m_cardSlot->addWidget(card);
}

// This only takes the card out of the layout. It stays a child of this view, and holdCard ignores
// it, until the caller gives it another parent.
void VoiceFaceView::releaseCard(QWidget *card)
{
    m_cardSlot->removeWidget(card);
}

void VoiceFaceView::setAudioError(const QString &text)
{
    m_audioError->setText(text);
    m_audioError->setVisible(!text.isEmpty());
}

void VoiceFaceView::syncTicker()
{
    m_ticker->setVisible(!m_vm.agentRun().isRunning());
}

void VoiceFaceView::syncMood()
{
    avatar()->setMood(m_vm.avatarMood());
    avatar()->setFeeling(m_vm.liveRun().agentFeeling());
}

void VoiceFaceView::restyle()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Color::fromHex(m_theme.palette().background));
    setPalette(palette);
    m_audioError->setFont(m_theme.font(0.85));
}

void VoiceFaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer is stopped while hidden, so without this the face could show an old mood for up to
    // a second.
    syncMood();
    m_moodTimer.start();
}

void VoiceFaceView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_moodTimer.stop();
}
