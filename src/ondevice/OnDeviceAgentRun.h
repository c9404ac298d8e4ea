#pragma once

#include "ondevice/EdgeCancelToken.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <functional>
#include <memory>

class EdgeServer;
class PythonBridge;
class ProjectFiles;
struct AgentRunSeams;

// An agent request answered by the on-device LiteRT-LM model: the runtime's
// deterministic guard first, then the model with its native tools, while
// the growing answer is written to the project's live reply file.
class OnDeviceAgentRun
{
public:
    static constexpr auto GuardLinePrefix = "@@GUARD@@ ";
    static constexpr auto BlockedText = "Request blocked by guardrails.";
    static constexpr auto RedactedLogLine = "🛡️ Guardrail: redacted PII before on-device model";
    static constexpr int ImageMaxPixels = 768;

    struct GuardOutcome
    {
        std::optional<QString> refusal; // the card's text when the guard said no
        QString prompt;
    };

    // The answer's card, or none when the host's primary is no LiteRT-LM
    // model (the request then goes to the runtime like any other). The guard
    // runs on `bridge`; `runStarting` announces the run once it passed (it
    // clears the live reply of the last one). Blocking.
    static std::optional<QString> run(EdgeServer &edge, PythonBridge &bridge, const QString &prompt,
                                      const EdgeCancelToken &cancel = {},
                                      const std::function<void()> &runStarting = {});

    // Gives a console's agent runner the on-device run and `agent edgetest`
    // on this host.
    static void addSeams(AgentRunSeams &seams, std::shared_ptr<EdgeServer> edge);

    static QString guardSnippet(const QString &prompt);
    static GuardOutcome applyGuard(const QString &guardReply, const QString &prompt);
    // The pictures of input_images.json, downscaled; the file goes only
    // once it read as an array.
    static QList<QByteArray> takeInputImages(const ProjectFiles &project);
};
