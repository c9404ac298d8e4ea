#pragma once

#include "conversation-model/ConversationDispatcher.h"

#include <QStringList>

#include <QCoro/QCoroTimer>

#include <QTimer>

namespace vantle::test {

// A dispatcher of scripted answers that records the lines it ran; each answer
// arrives on a later turn of the event loop, as the real one's would.
class RecordingDispatcher : public ConversationDispatcher
{
public:
    struct Script
    {
        QStringList ran;
        QStringList answers; // one per line; the last repeats
        bool agentRan = true;
        QList<SuggestedAction> actions;
        int delayMs = 0;
        QString helpPage;
        int helpPagesMade = 0;
    };

    explicit RecordingDispatcher(Script *script)
        : m_script(script)
    {
    }

    QCoro::Task<QString> run(QString line) override
    {
        Script *script = m_script;
        script->ran.append(line);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(script->delayMs);
        co_await timer;
        const qsizetype index = std::min(script->ran.size(), script->answers.size()) - 1;
        co_return index >= 0 ? script->answers.at(index) : QString();
    }
    QCoro::Task<bool> lastRunWasAgent() override { co_return m_script->agentRan; }
    QCoro::Task<QList<SuggestedAction>> lastActions() override
    {
        QList<SuggestedAction> copy = m_script->actions; // co_return may move from what it is given
        co_return copy;
    }

    QCoro::Task<QString> macCapabilityNote() override
    {
        ++m_script->helpPagesMade;
        QString page = m_script->helpPage;
        co_return page;
    }

private:
    Script *m_script;
};

} // namespace vantle::test
