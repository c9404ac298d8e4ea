#include "conversation-model/SideChannelScan.h"

#include "project/ProjectFiles.h"
#include "runtime/SideChannel.h"

namespace {

QString fileName(const char *relative)
{
    return QString::fromLatin1(relative);
}

bool isFresh(const std::optional<FileStamp> &stamp, const QDateTime &freshSince)
{
    if (!freshSince.isValid() || !stamp)
        return true;
    // Whole seconds: file systems that keep only seconds must not make a new file look old.
    return stamp->modifiedSecs() >= freshSince.toSecsSinceEpoch();
}

template<typename Request, typename Parse>
SideChannelScan::Found<Request> readRequest(RememberedFile<std::optional<Request>> &memory, const ProjectFiles &files,
                                            const char *name, const QDateTime &freshSince, Parse parse)
{
    SideChannelScan::Found<Request> found;
    found.request = memory.refresh(files, fileName(name), [&](const QByteArray &bytes) -> std::optional<Request> {
        const auto json = SideChannel::parseJson(bytes);
        return json ? parse(*json) : std::nullopt;
    });
    if (found.request)
        found.fresh = isFresh(memory.stamp(), freshSince);
    return found;
}

std::optional<QString> readText(RememberedFile<std::optional<QString>> &memory, const ProjectFiles &files,
                                const char *name)
{
    return memory.refresh(files, fileName(name), &ProjectFiles::decodeText);
}

} // namespace

SideChannelScan SideChannelScan::read(const ProjectFiles &files, const QDateTime &freshSince, const QDateTime &now,
                                      Memory memory)
{
    SideChannelScan scan;
    scan.stream
        = memory.stream.refresh(files, fileName(SideChannel::Stream),
                                [&](const QByteArray &bytes) -> std::optional<StreamMarkers::All> {
                                    const auto text = ProjectFiles::decodeText(bytes);
                                    return text ? std::optional(StreamMarkers::parseAll(*text, now)) : std::nullopt;
                                });
    scan.usageTotal = memory.usage.refresh(files, fileName(SideChannel::LiveUsage), [](const QByteArray &bytes) {
        return SideChannel::liveUsageTotal(SideChannel::parseJson(bytes).value_or(QJsonValue()));
    });
    scan.thinking = readText(memory.thinking, files, SideChannel::Think);
    scan.approval = readRequest(memory.approval, files, SideChannel::PermRequest, freshSince,
                                [](const QJsonValue &json) { return SideChannel::approvalRequest(json); });
    scan.question = readRequest(memory.question, files, SideChannel::AskRequestFile, freshSince,
                                [](const QJsonValue &json) { return SideChannel::askRequest(json); });
    scan.shot = readRequest(memory.shot, files, SideChannel::ShotRequestFile, freshSince,
                            [](const QJsonValue &json) { return SideChannel::shotRequest(json); });
    scan.projectForm = readRequest(memory.projectForm, files, SideChannel::ProjectFormRequestFile, freshSince,
                                   [](const QJsonValue &json) { return SideChannel::projectFormRequest(json); });
    scan.todos = memory.todos.refresh(files, fileName(SideChannel::Todos),
                                      [](const QByteArray &bytes) -> std::optional<QList<TodoItem>> {
                                          const auto json = SideChannel::parseJson(bytes);
                                          return json ? SideChannel::todos(*json) : std::nullopt;
                                      });
    scan.imageVerb = memory.imageVerb.refresh(files, fileName(SideChannel::ImagePending),
                                              [](const QByteArray &bytes) -> std::optional<QString> {
                                                  const auto text = ProjectFiles::decodeText(bytes);
                                                  return text ? SideChannel::imageVerb(*text) : std::nullopt;
                                              });
    scan.memory = std::move(memory);
    return scan;
}
