#include "bridges/TerminalAgentBridge.h"

#include "bridges/AgentTerminal.h"
#include "bridges/TerminalRegistry.h"

#include <QCoreApplication>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <memory>

TerminalAgentBridge::TerminalAgentBridge(QString vantleDir, TerminalRegistry &terminals, QDateTime notBefore,
                                         QObject *parent)
    : QObject(parent)
    , m_folder(std::move(vantleDir))
    , m_terminals(terminals)
    , m_notBefore(std::move(notBefore))
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(PollMs);
    connect(&m_wait, &QTimer::timeout, this, &TerminalAgentBridge::pass);
}

void TerminalAgentBridge::start()
{
    if (m_polling)
        return;
    m_polling = true;
    pass();
}

void TerminalAgentBridge::cancel()
{
    m_cancelled = true;
    // A wait between two looks ends early; a request in hand goes on.
    if (m_polling && !m_busy && m_wait.isActive()) {
        m_wait.stop();
        stop();
    }
}

void TerminalAgentBridge::stop()
{
    m_polling = false;
    emit stopped();
}

void TerminalAgentBridge::pass()
{
    if (m_cancelled) {
        stop();
        return;
    }
    m_busy = true;
    const SideChannelFolder folder = m_folder;
    const QDateTime notBefore = m_notBefore;
    QtConcurrent::run([folder, notBefore] {
        return folder.take(QString::fromLatin1(TerminalCommand::RequestFileName), notBefore);
    }).then(this, [this](const std::optional<QByteArray> &content) { onTaken(content); });
}

void TerminalAgentBridge::onTaken(const std::optional<QByteArray> &content)
{
    const std::optional<TerminalRequest> request = content ? TerminalCommand::parseRequest(*content) : std::nullopt;
    if (!request) {
        waitThenPass();
        return;
    }
    handle(*request);
}

void TerminalAgentBridge::handle(const TerminalRequest &request)
{
    m_request = request;
    m_lastScreen.clear();
    AgentTerminal *terminal = m_terminals.view();
    if (!terminal) {
        answer(TerminalCommand::failedAnswer(request.id, QString::fromLatin1(TerminalCommand::NoTerminalError)));
        return;
    }
    if (!terminal->hasProcess()) {
        answer(TerminalCommand::failedAnswer(request.id, QString::fromLatin1(TerminalCommand::NoShellError)));
        return;
    }
    m_terminal = terminal;
    terminal->sendToProcess(TerminalCommand::typedText(request).toUtf8());
    m_deadline = QDeadlineTimer(TerminalCommand::waitMs(request.timeout), Qt::PreciseTimer);
    readScreen();
}

void TerminalAgentBridge::readScreen()
{
    if (m_deadline.hasExpired()) {
        m_terminal.clear();
        answer(
            TerminalCommand::failedAnswer(m_request.id, TerminalCommand::timeoutText(m_request.timeout, m_lastScreen)));
        return;
    }
    QTimer::singleShot(PollMs, this, [this] {
        // A terminal that went away (New Terminal) no longer changes: its last
        // reading stands until the deadline.
        if (m_terminal) {
            QStringList rows;
            for (int row = 0; row < m_terminal->rowCount(); ++row)
                rows.append(m_terminal->rowText(row));
            m_lastScreen = rows.join(u'\n');
            if (const auto result = TerminalCommand::findResult(rows, m_request.id)) {
                m_terminal.clear();
                answer(TerminalCommand::finishedAnswer(m_request.id, *result));
                return;
            }
        }
        readScreen();
    });
}

void TerminalAgentBridge::answer(const QByteArray &content)
{
    const SideChannelFolder folder = m_folder;
    const QString name = TerminalCommand::answerFileName(m_request.id);
    // The answer is written even when this bridge is gone by then.
    QtConcurrent::run([folder, name, content] { folder.write(name, content); }).then(this, [this] { waitThenPass(); });
}

void TerminalAgentBridge::waitThenPass()
{
    m_busy = false;
    if (m_cancelled) {
        stop();
        return;
    }
    m_wait.start();
}

std::function<void()> TerminalAgentBridge::launch(const QString &vantleDir, TerminalRegistry &terminals)
{
    struct Control
    {
        std::atomic_bool cancelled{false};
        // Touched only on the application's thread.
        QPointer<TerminalAgentBridge> bridge;
    };
    auto control = std::make_shared<Control>();
    const QDateTime notBefore = QDateTime::currentDateTimeUtc();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return [] {};
    QMetaObject::invokeMethod(
        app,
        [control, vantleDir, &terminals, notBefore] {
            auto *bridge = new TerminalAgentBridge(vantleDir, terminals, notBefore);
            connect(bridge, &TerminalAgentBridge::stopped, bridge, &QObject::deleteLater);
            control->bridge = bridge;
            if (control->cancelled)
                bridge->cancel();
            bridge->start();
        },
        Qt::QueuedConnection);
    return [control, app] {
        control->cancelled = true;
        QMetaObject::invokeMethod(
            app,
            [control] {
                if (control->bridge)
                    control->bridge->cancel();
            },
            Qt::QueuedConnection);
    };
}
