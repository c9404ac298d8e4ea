/*
 * Couples a shell session with the widget that displays it and with the registry, for exactly the
 * lifetime of the view. The shell is started before its session is registered, and terminated
 * before it is unregistered.
 */
#include "bridges-screen/IntegratedTerminalView.h"

#include "bridges-screen/TerminalWidget.h"
#include "bridges/TerminalRegistry.h"
#include "bridges/TerminalSession.h"

#include <QVBoxLayout>

IntegratedTerminalView::IntegratedTerminalView(const QString &workingDirectory, TerminalRegistry &terminals,
                                               QWidget *parent)
    : QWidget(parent)
    , m_workingDirectory(workingDirectory)
    , m_terminals(terminals)
    , m_session(new TerminalSession(this))
    , m_widget(new TerminalWidget(*m_session, this))
{
    setObjectName(QStringLiteral("integratedTerminal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_widget);
    setFocusProxy(m_widget);
    m_session->startShell(workingDirectory);
    m_terminals.registerView(m_session);
}

IntegratedTerminalView::~IntegratedTerminalView()
{
    // The session is a child object, deleted only after this body ends, so both calls still reach
    // a live one.
    m_session->terminate();
    m_terminals.unregisterView(m_session);
}
