/*
 * Plays back a prepared script in place of a LiteRT engine. A test queues replies and failures in
 * a LiteRTScript, which it shares with the engines from maker() and their conversations. Loading a
 * model, making a conversation and sending a message each consult the script and record what was
 * asked, for the test to read afterwards. One mutex guards the script's state; hooks run without
 * it, so they may call the script themselves.
 */
#include "support/litert/ScriptedLiteRTEngine.h"

namespace vantle::test {

namespace {

class ScriptedConversation : public LiteRTConversation
{
public:
    ScriptedConversation(Config config, std::shared_ptr<LiteRTScript> script)
        : LiteRTConversation(std::move(config))
        , m_script(std::move(script))
    {
    }

    // Plays one queued reply, step by step, on the calling thread. Gives an error text when a step
    // fails, and nothing both when the reply is finished and when the sink stops it.
    std::optional<QString> send(const LiteRTMessage &message, const ReplySink &onReply) override
    {
        // Starts again at zero for each message; beginToolStep() may end the reply with an error.
        int toolSteps = 0;
        for (const ScriptedStep &step : m_script->takeReply(message)) {
            switch (step.kind) {
            case ScriptedStep::Kind::text:
                // A sink that returns false drops the remaining steps, tool calls and hooks
                // included; they don't return to the queue.
                if (!onReply(LiteRTMessage{u"model"_qs, {{LiteRTMessage::Item::Kind::text, step.text, {}}}}))
                    return std::nullopt;
                break;
            case ScriptedStep::Kind::toolCall: {
                if (auto error = beginToolStep(toolSteps))
                    return error;
                // A failed call ends the reply and leaves no entry in toolResults().
                const LiteRTResult<QString> result = callTool(step.text, step.arguments);
                if (!result.ok())
                    return result.error();
                m_script->recordToolResult(result.value());
                break;
            }
            case ScriptedStep::Kind::failure:
                return step.text;
            case ScriptedStep::Kind::hook:
                step.hook();
                break;
            }
        }
        return std::nullopt;
    }

private:
    std::shared_ptr<LiteRTScript> m_script;
};

} // namespace

void LiteRTScript::addReply(ScriptedReply reply)
{
    std::lock_guard lock(m_lock);
    m_replies.append(std::move(reply));
}

void LiteRTScript::addTextReply(const QStringList &pieces)
{
    ScriptedReply reply;
    for (const QString &piece : pieces)
        reply.append(ScriptedStep::piece(piece));
    addReply(std::move(reply));
}

// Sets the count instead of adding to it: after a call with 2 the next two loads fail and the
// third succeeds, unless another call replaces what is left.
void LiteRTScript::failInitializations(int count, QString error)
{
    std::lock_guard lock(m_lock);
    m_failingInitializations = count;
    m_initializationError = std::move(error);
}

void LiteRTScript::failConversations(int count, QString error)
{
    std::lock_guard lock(m_lock);
    m_failingConversations = count;
    m_conversationError = std::move(error);
}

void LiteRTScript::setDuringInitialize(std::function<void()> hook)
{
    std::lock_guard lock(m_lock);
    m_duringInitialize = std::move(hook);
}

// Like the other readers below, takes the lock and returns a copy, so a test can look while
// another thread is still adding entries.
int LiteRTScript::initializations() const
{
    std::lock_guard lock(m_lock);
    return m_initializations;
}

QList<LiteRTEngineConfig> LiteRTScript::engineConfigs() const
{
    std::lock_guard lock(m_lock);
    return m_engineConfigs;
}

QList<LiteRTConversation::Config> LiteRTScript::conversations() const
{
    std::lock_guard lock(m_lock);
    return m_conversations;
}

QList<LiteRTMessage> LiteRTScript::sentMessages() const
{
    std::lock_guard lock(m_lock);
    return m_sent;
}

QStringList LiteRTScript::toolResults() const
{
    std::lock_guard lock(m_lock);
    return m_toolResults;
}

std::optional<QString> LiteRTScript::initialize()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(m_lock);
        // Counted before the hook and the failure check, so failed attempts count and the hook
        // already sees its own.
        ++m_initializations;
        hook = m_duringInitialize;
    }
    // Runs on a copy with the lock released: std::mutex isn't recursive, so a hook calling the
    // script would otherwise deadlock. Failures it sets apply to this same load, as they are
    // checked afterwards.
    if (hook)
        hook();
    std::lock_guard lock(m_lock);
    if (m_failingInitializations > 0) {
        --m_failingInitializations;
        return m_initializationError;
    }
    return std::nullopt;
}

std::optional<QString> LiteRTScript::takeConversationFailure()
{
    std::lock_guard lock(m_lock);
    if (m_failingConversations == 0)
        return std::nullopt;
    --m_failingConversations;
    return m_conversationError;
}

void LiteRTScript::recordEngine(const LiteRTEngineConfig &config)
{
    std::lock_guard lock(m_lock);
    m_engineConfigs.append(config);
}

void LiteRTScript::recordConversation(const LiteRTConversation::Config &config)
{
    std::lock_guard lock(m_lock);
    m_conversations.append(config);
}

ScriptedReply LiteRTScript::takeReply(const LiteRTMessage &sent)
{
    std::lock_guard lock(m_lock);
    m_sent.append(sent);
    // Replies go out in the order they were added, one per message. With none left the reply is
    // empty, and send() ends without text or error.
    return m_replies.isEmpty() ? ScriptedReply{} : m_replies.takeFirst();
}

void LiteRTScript::recordToolResult(const QString &result)
{
    std::lock_guard lock(m_lock);
    m_toolResults.append(result);
}

ScriptedLiteRTEngine::ScriptedLiteRTEngine(LiteRTEngineConfig config, std::shared_ptr<LiteRTScript> script)
    : LiteRTEngine(std::move(config))
    , m_script(std::move(script))
{
}

LiteRTEngineMaker ScriptedLiteRTEngine::maker(std::shared_ptr<LiteRTScript> script)
{
    // The captured pointer keeps the script alive as long as the maker. Engines made by it draw on
    // the same queues, so a reply one has used is gone for the others.
    return [script](const LiteRTEngineConfig &config) -> std::shared_ptr<LiteRTEngine> {
        script->recordEngine(config);
        return std::make_shared<ScriptedLiteRTEngine>(config, script);
    };
}

std::optional<QString> ScriptedLiteRTEngine::loadModel()
{
    return m_script->initialize();
}

LiteRTResult<std::shared_ptr<LiteRTConversation>> ScriptedLiteRTEngine::makeConversation(
    LiteRTConversation::Config config)
{
    // Checked before recording, so conversations() lists only those that were made.
    if (auto error = m_script->takeConversationFailure())
        return LiteRTResult<std::shared_ptr<LiteRTConversation>>::failure(*error);
    // Must come before the config is moved into the conversation.
    m_script->recordConversation(config);
    return std::shared_ptr<LiteRTConversation>(std::make_shared<ScriptedConversation>(std::move(config), m_script));
}

} // namespace vantle::test
