#include "conversation-model/TerminalViewModel.h"

#include "project/ProjectStore.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

TerminalViewModel::TerminalViewModel(ConversationServices services, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_transcript(m_services)
    , m_live(m_services, m_transcript)
    , m_run(m_services, m_transcript, m_live)
    , m_composer(m_services, m_transcript, m_run, m_live)
    , m_notices(m_transcript, m_services)
{
    if (!m_services.now)
        m_services.now = [] { return QDateTime::currentDateTime(); };
    // The interpreter is made on the next turn of the event loop; the first
    // turn that needs it earlier makes it then.
    QTimer::singleShot(0, this, [this] { m_run.resolveDispatcher(); });
    qInfo().noquote() << QStringLiteral("🟢 TerminalViewModel init started");
    connect(&m_services.project->root(), &ProjectRoot::vantleProjectChanged, this,
            [this](const QUrl &root) { onProjectChanged(root); });
    qInfo().noquote()
        << QStringLiteral("🟢 TerminalViewModel init completed - lines count: %1").arg(m_transcript.lines().size());
}

TerminalViewModel::TerminalViewModel(ConversationDispatcher::Factory factory, ConversationServices services,
                                     QObject *parent)
    : TerminalViewModel(
        [&] {
            services.makeDispatcher = std::move(factory);
            return std::move(services);
        }(),
        parent)
{
}

TerminalViewModel::~TerminalViewModel() = default;

QCoro::Task<> TerminalViewModel::onProjectChanged(QUrl root)
{
    QPointer<TerminalViewModel> self(this);
    const std::optional<QString> activated = m_run.openProject();
    m_live.openProject();
    m_composer.clearAttachments();
    const bool opened = co_await m_transcript.openProject(root);
    if (!self || !opened)
        co_return;
    if (activated) {
        m_transcript.appendLine(QStringLiteral("Activated the ") + *activated
                                    + QStringLiteral(" Python environment found in this project."),
                                TerminalLine::Style::info);
    }
    emit projectOpened();
}

bool TerminalViewModel::hasActivity() const
{
    if (m_run.isRunning() || m_live.pendingQuestion() || m_live.pendingApproval() || m_live.pendingProjectForm())
        return true;
    for (QChar c : m_composer.inputText()) {
        if (c != u' ' && c != u'\t')
            return true;
    }
    return false;
}

void TerminalViewModel::setClockForTesting(std::function<QDateTime()> clock)
{
    m_services.now = clock ? std::move(clock) : [] { return QDateTime::currentDateTime(); };
}
