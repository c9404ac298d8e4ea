#include "conversation-screen/CenterOverlay.h"

#include "chrome/Transition.h"

#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/TerminalWallpaper.h"
#include "core/LaterPass.h"
#include "mascots-screen/PipelinePhaseBadge.h"
#include "mascots-screen/ThinkingIndicator.h"

#include <QEvent>

CenterOverlay::CenterOverlay(TerminalViewModel &vm, MascotLinks links, ThemeStore &theme, QWidget *area)
    : QWidget(area)
    , m_theme(theme)
    , m_vm(vm)
    , m_mascot(links)
{
    setObjectName(QStringLiteral("centerOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    area->installEventFilter(this);
    // The last four feed the mascot's mood.
    connect(&m_vm.transcript(), &TranscriptModel::linesChanged, this, &CenterOverlay::refresh);
    connect(&m_vm.transcript(), &TranscriptModel::openingProjectChanged, this, &CenterOverlay::refresh);
    connect(&m_vm.agentRun(), &AgentRun::isRunningChanged, this, &CenterOverlay::refresh);
    for (auto signal : {&LiveRun::liveTextChanged, &LiveRun::liveThinkingChanged, &LiveRun::pipelinePhaseChanged,
                        &LiveRun::agentFeelingChanged, &LiveRun::pendingApprovalChanged,
                        &LiveRun::pendingQuestionChanged, &LiveRun::pendingProjectFormChanged})
        connect(&m_vm.liveRun(), signal, this, &CenterOverlay::refresh);
    refresh();
}

void CenterOverlay::refresh()
{
    Indicator wanted = Indicator::none;
    const QString phase = m_vm.liveRun().pipelinePhase().value_or(QString());
    if (m_vm.liveRun().pipelinePhase())
        wanted = Indicator::phase; // shown whether or not a run goes on: the turn clears it
    else if (m_vm.agentRun().isRunning() && m_vm.liveRun().liveText().isEmpty()
             && m_vm.liveRun().liveThinking().isEmpty())
        wanted = Indicator::thinking;
    // Not while a project's chat is being looked up: drawn for a moment, it
    // cost the window's first drawing half its time, and mostly the chat
    // or a line saying where the user is comes right after.
    else if (!m_vm.agentRun().isRunning() && m_vm.transcript().lines().isEmpty()
             && !m_vm.transcript().isOpeningProject())
        wanted = Indicator::wallpaper;
    if (wanted == m_indicator && (wanted != Indicator::phase || phase == m_phase)) {
        if (auto *thinking = qobject_cast<ThinkingIndicator *>(m_content.data()))
            thinking->setMood(m_vm.avatarMood(), m_vm.liveRun().agentFeeling());
        return;
    }
    // A thinking mascot that stays keeps its clock and seed; a new one starts
    // afresh. The mascot and the badge fade out and in.
    const bool busyBefore = m_indicator == Indicator::thinking || m_indicator == Indicator::phase;
    if (busyBefore && m_content && isVisible())
        Transition::fadeOutPicture(this, Transition::ShortMs);
    delete m_content;
    m_indicator = wanted;
    m_phase = phase;
    if (wanted == Indicator::thinking || wanted == Indicator::phase) {
        // The mascot or the badge is made in a turn of its own: a sent line
        // has its own row and the run's start to show first.
        hide();
        if (!m_contentQueued) {
            m_contentQueued = true;
            m_vm.later().add(this, [this] {
                m_contentQueued = false;
                showBusyContent();
            });
        }
        return;
    }
    if (wanted == Indicator::wallpaper)
        m_content = new TerminalWallpaper(m_theme, this);
    // The wallpaper is for reading; clicks reach the transcript below it.
    setAttribute(Qt::WA_TransparentForMouseEvents, wanted == Indicator::wallpaper);
    setVisible(m_content != nullptr);
    centre();
    if (m_content)
        m_content->show();
}

void CenterOverlay::showBusyContent()
{
    if (m_content || (m_indicator != Indicator::thinking && m_indicator != Indicator::phase))
        return; // made already, or not wanted any more
    if (m_indicator == Indicator::phase)
        m_content = new PipelinePhaseBadge(m_phase, m_theme, this);
    else
        m_content = new ThinkingIndicator(m_vm.avatarMood(), m_vm.liveRun().agentFeeling(), m_mascot, m_theme, this);
    // The card fits its words as they change; the overlay follows it and stays centred.
    m_content->installEventFilter(this);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    centre();
    m_content->show();
    Transition::enter(m_vm.later(), this, Transition::Edge::none, Transition::ShortMs);
}

void CenterOverlay::centre()
{
    if (!m_content || !parentWidget())
        return;
    if (m_indicator == Indicator::wallpaper) {
        setGeometry(parentWidget()->rect());
        m_content->setGeometry(rect());
        raise();
        return;
    }
    m_content->adjustSize();
    resize(m_content->size());
    move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
    raise();
}

bool CenterOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == parentWidget() || watched == m_content) && event->type() == QEvent::Resize)
        centre();
    return QWidget::eventFilter(watched, event);
}
