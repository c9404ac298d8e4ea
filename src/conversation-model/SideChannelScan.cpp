#include "conversation-model/SideChannelScan.h"

#include "core/ProjectFiles.h"
#include "runtime/SideChannel.h"

#include <QFileInfo>

namespace {

QString fileName(const char *relative)
{
    return QString::fromLatin1(relative);
}

bool isFresh(const ProjectFiles &files, const QString &relative, const QDateTime &freshSince)
{
    if (!freshSince.isValid())
        return true;
    const QDateTime modified = QFileInfo(files.absolutePath(relative)).lastModified();
    if (!modified.isValid())
        return true;
    // Whole seconds: file systems that keep only seconds must not make a new file look old.
    return modified.toSecsSinceEpoch() >= freshSince.toSecsSinceEpoch();
}

template<typename Request, typename Parse>
SideChannelScan::Found<Request> readRequest(const ProjectFiles &files, const char *name, const QDateTime &freshSince,
                                            Parse parse)
{
    const QString file = fileName(name);
    const auto json = SideChannel::readJson(files, file);
    SideChannelScan::Found<Request> found;
    found.request = json ? parse(*json) : std::nullopt;
    if (found.request)
        found.fresh = isFresh(files, file, freshSince);
    return found;
}

} // namespace

SideChannelScan SideChannelScan::read(const ProjectFiles &files, const QDateTime &freshSince, const QDateTime &now,
                                      const std::optional<QString> &lastStream)
{
    SideChannelScan scan;
    scan.stream = files.readText(fileName(SideChannel::Stream));
    if (scan.stream && scan.stream != lastStream)
        scan.streamParse = StreamMarkers::parseAll(*scan.stream, now);
    scan.usageTotal = SideChannel::readLiveUsageTotal(files);
    scan.thinking = files.readText(fileName(SideChannel::Think));
    scan.approval
        = readRequest<ApprovalRequest>(files, SideChannel::PermRequest, freshSince,
                                       [](const QJsonValue &json) { return SideChannel::approvalRequest(json); });
    scan.question = readRequest<AskRequest>(files, SideChannel::AskRequestFile, freshSince,
                                            [](const QJsonValue &json) { return SideChannel::askRequest(json); });
    scan.shot = readRequest<ShotRequest>(files, SideChannel::ShotRequestFile, freshSince,
                                         [](const QJsonValue &json) { return SideChannel::shotRequest(json); });
    scan.projectForm
        = readRequest<ProjectFormRequest>(files, SideChannel::ProjectFormRequestFile, freshSince,
                                          [](const QJsonValue &json) { return SideChannel::projectFormRequest(json); });
    if (const auto json = SideChannel::readJson(files, fileName(SideChannel::Todos)))
        scan.todos = SideChannel::todos(*json);
    if (const auto text = files.readText(fileName(SideChannel::ImagePending)))
        scan.imageVerb = SideChannel::imageVerb(*text);
    return scan;
}
