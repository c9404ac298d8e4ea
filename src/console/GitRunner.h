#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class PythonBridge;
struct AgentRunContext;
struct ConsoleSnapshot;

// Runs git in the agent runtime's git module, for one console: the argument
// list, the project folder and the GitHub token go in, the printed text comes
// out. It keeps the runtime's commit identity current: the identity goes
// before a call whenever the name or e-mail changed or the runtime child is
// not the one that last received it, and the call then goes to that same child.
class GitRunner
{
public:
    struct Identity
    {
        QString name;
        QString email;
        QString token;
    };

    static constexpr int AutoCommitPromptLength = 72;

    // Everything the runtime's git call printed (possibly empty).
    QString run(PythonBridge &bridge, const Identity &identity, const QStringList &arguments);
    // After an agent run: stages and commits everything in a repository, with
    // "agent: " and the prompt's first 72 characters as the message; silent.
    void autoCommitAfterRun(PythonBridge &bridge, const Identity &identity, const QString &prompt);

    // The agent runner's automatic-commit seam, on `git`'s identity.
    static std::function<void(AgentRunContext &, const QString &)> autoCommitSeam(std::shared_ptr<GitRunner> git);
    // The identity and token a line was sent with.
    static Identity identityOf(const ConsoleSnapshot &snapshot);

    static QString configureSnippet(const QString &name, const QString &email);
    static QString gitSnippet(const QStringList &arguments, const QString &projectRoot, const QString &token);
    static QString autoCommitMessage(const QString &prompt);
    // A file or folder named ".git" directly in the project root.
    static bool projectIsRepository();

    std::optional<QString> identitySignature() const { return m_identitySig; }

private:
    std::optional<QString> m_identitySig;
};
