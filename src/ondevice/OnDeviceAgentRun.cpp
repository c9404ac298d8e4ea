#include "ondevice/OnDeviceAgentRun.h"

#include "core/AppLog.h"
#include "images/ImageThumbnail.h"
#include "ondevice/EdgeServer.h"
#include "ondevice/LiteRTLMEdgeLLM.h"
#include "ondevice/TokenAccumulator.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFiles.h"
#include "runtime/AgentRunner.h"
#include "runtime/CardPage.h"
#include "runtime/PythonBridge.h"
#include "runtime/SideChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

std::optional<QJsonObject> decodeGuardPayload(const QString &payload)
{
    const auto bytes = QByteArray::fromBase64Encoding(payload.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

QString OnDeviceAgentRun::guardSnippet(const QString &prompt)
{
    return u"import agent_ios; agent_ios.guard_deterministic(\""_qs + QString::fromLatin1(prompt.toUtf8().toBase64())
           + u"\")"_qs;
}

OnDeviceAgentRun::GuardOutcome OnDeviceAgentRun::applyGuard(const QString &guardReply, const QString &prompt)
{
    GuardOutcome outcome{std::nullopt, prompt};
    const QLatin1String prefix(GuardLinePrefix);
    for (const QString &line : guardReply.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(prefix))
            continue;
        const std::optional<QJsonObject> payload = decodeGuardPayload(line.mid(prefix.size()).trimmed());
        if (!payload)
            continue;
        const QJsonValue allowed = payload->value(u"allowed"_qs);
        if (allowed.isBool() && !allowed.toBool()) {
            const QJsonValue message = payload->value(u"message"_qs);
            outcome.refusal = message.isString() ? message.toString() : QString::fromLatin1(BlockedText);
            return outcome;
        }
        const QJsonValue text = payload->value(u"text"_qs);
        if (!text.isString())
            continue;
        if (text.toString() != outcome.prompt)
            appLog(QString::fromUtf8(RedactedLogLine));
        outcome.prompt = text.toString();
    }
    return outcome;
}

QList<QByteArray> OnDeviceAgentRun::takeInputImages(const ProjectFiles &project)
{
    const QString file = QString::fromLatin1(SideChannel::InputImages);
    const std::optional<QByteArray> bytes = project.read(file);
    if (!bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray())
        return {};
    const QJsonArray entries = document.array();
    for (const QJsonValue &entry : entries) {
        if (!entry.isObject())
            return {};
    }
    QList<QByteArray> images;
    for (const QJsonValue &entry : entries) {
        const QJsonValue data = entry.toObject().value(u"data"_qs);
        if (!data.isString())
            continue;
        const auto decoded
            = QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && !(*decoded).isEmpty())
            images.append(*decoded);
    }
    project.remove(file);
    for (QByteArray &image : images)
        image = downscaleImageJPEG(image, ImageMaxPixels);
    return images;
}

std::optional<QString> OnDeviceAgentRun::run(EdgeServer &edge, PythonBridge &bridge, const QString &prompt,
                                             const EdgeCancelToken &cancel, const std::function<void()> &runStarting)
{
    if (!dynamic_cast<LiteRTLMEdgeLLM *>(edge.backend().get()))
        return std::nullopt;
    const GuardOutcome guard = applyGuard(bridge.run(guardSnippet(prompt)), prompt);
    if (guard.refusal)
        return commandCard(agentDisplayName(), *guard.refusal);

    if (runStarting)
        runStarting();
    const ProjectFiles project = ProjectFiles::current();
    const QString streamFile = QString::fromLatin1(SideChannel::Stream);
    ProgramFolder::prepare(project);
    project.write(streamFile, QByteArray());
    const QList<QByteArray> images = takeInputImages(project);

    // Shared with the callback, which runs on the model's thread; a failed
    // write leaves the last text and the run goes on.
    auto accumulator = std::make_shared<TokenAccumulator>();
    const EdgeLLM::TokenSink appendToStreamFile = [accumulator, project, streamFile](const QString &piece) {
        const QString soFar = accumulator->append(piece);
        project.write(streamFile, soFar.toUtf8());
    };
    const QString answer = edge.runNativeToolsStreaming(guard.prompt, images, appendToStreamFile, cancel);
    return commandCard(agentDisplayName(), answer);
}

void OnDeviceAgentRun::addSeams(AgentRunSeams &seams, std::shared_ptr<EdgeServer> edge)
{
    seams.onDeviceRun = [edge](AgentRunContext &context, const QString &prompt,
                               std::shared_ptr<std::atomic_bool> stopped) {
        return run(*edge, context.bridge, prompt, EdgeCancelToken(std::move(stopped)), context.runStarting);
    };
    seams.edgeTest = [edge](const QString &query) { return edge->runNativeTools(query, {}); };
}
