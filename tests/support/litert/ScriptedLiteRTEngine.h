#pragma once

#include "ondevice/LiteRTEngine.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace vantle::test {

// One step of a scripted model reply: a piece of text, a tool call the
// conversation carries out, an error that ends the stream, or a hook run at
// that point (to stop the run, say).
struct ScriptedStep
{
    enum class Kind { text, toolCall, failure, hook };
    Kind kind = Kind::text;
    QString text; // the piece, the tool's name or the error
    QJsonValue arguments;
    std::function<void()> hook;

    static ScriptedStep piece(QString text) { return {Kind::text, std::move(text), {}, {}}; }
    static ScriptedStep toolCall(QString name, QJsonValue arguments)
    {
        return {Kind::toolCall, std::move(name), std::move(arguments), {}};
    }
    static ScriptedStep failure(QString error) { return {Kind::failure, std::move(error), {}, {}}; }
    static ScriptedStep run(std::function<void()> hook) { return {Kind::hook, {}, {}, std::move(hook)}; }
};
using ScriptedReply = QList<ScriptedStep>;

// What the scripted engines of a test play and what they saw. Replies are
// used one per sent message, in order, by every conversation of every
// engine made from the script; with none left a reply is empty.
class LiteRTScript
{
public:
    void addReply(ScriptedReply reply);
    void addTextReply(const QStringList &pieces);
    // The next `count` initialisations fail with `error`.
    void failInitializations(int count, QString error);
    // The next conversation creations fail with `error`.
    void failConversations(int count, QString error);
    // Runs inside every initialisation (to hold one open while another
    // caller arrives).
    void setDuringInitialize(std::function<void()> hook);

    int initializations() const;
    QList<LiteRTEngineConfig> engineConfigs() const;
    QList<LiteRTConversation::Config> conversations() const;
    QList<LiteRTMessage> sentMessages() const;
    QStringList toolResults() const;

    // --- for the engine ---
    std::optional<QString> initialize();
    std::optional<QString> takeConversationFailure();
    void recordEngine(const LiteRTEngineConfig &config);
    void recordConversation(const LiteRTConversation::Config &config);
    ScriptedReply takeReply(const LiteRTMessage &sent);
    void recordToolResult(const QString &result);

private:
    mutable std::mutex m_lock;
    QList<ScriptedReply> m_replies;
    int m_failingInitializations = 0;
    QString m_initializationError;
    int m_failingConversations = 0;
    QString m_conversationError;
    std::function<void()> m_duringInitialize;
    int m_initializations = 0;
    QList<LiteRTEngineConfig> m_engineConfigs;
    QList<LiteRTConversation::Config> m_conversations;
    QList<LiteRTMessage> m_sent;
    QStringList m_toolResults;
};

// An engine of the on-device runtime that plays a script instead of a model.
class ScriptedLiteRTEngine : public LiteRTEngine
{
public:
    ScriptedLiteRTEngine(LiteRTEngineConfig config, std::shared_ptr<LiteRTScript> script);

    static LiteRTEngineMaker maker(std::shared_ptr<LiteRTScript> script);

protected:
    std::optional<QString> loadModel() override;
    LiteRTResult<std::shared_ptr<LiteRTConversation>> makeConversation(LiteRTConversation::Config config) override;

private:
    std::shared_ptr<LiteRTScript> m_script;
};

} // namespace vantle::test
