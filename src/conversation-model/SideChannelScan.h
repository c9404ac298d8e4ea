#pragma once

#include "conversation-model/StreamMarkers.h"
#include "runtime/ApprovalRequest.h"
#include "runtime/AskRequest.h"
#include "runtime/ProjectFormRequest.h"
#include "runtime/ShotRequest.h"
#include "runtime/TodoItem.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class ProjectFiles;

// What one poll pass found in a project's side channel. Reading and parsing
// happen here, on any thread; the agent run applies the result on its own.
// A missing or invalid file is "no news".
struct SideChannelScan
{
    // A request file and whether it was written since the run started.
    template<typename Request>
    struct Found
    {
        std::optional<Request> request;
        bool fresh = false;
    };

    // The live reply, and its parse when it differs from the last one read.
    std::optional<QString> stream;
    std::optional<StreamMarkers::All> streamParse;
    qint64 usageTotal = 0;
    std::optional<QString> thinking;
    Found<ApprovalRequest> approval;
    Found<AskRequest> question;
    Found<ShotRequest> shot;
    Found<ProjectFormRequest> projectForm;
    // None when todos.json is missing or not a list of to-dos.
    std::optional<QList<TodoItem>> todos;
    std::optional<QString> imageVerb;

    // Reads every side-channel file of `files`. Request files older than
    // `freshSince` (whole seconds) are not fresh; an invalid time makes every
    // file fresh. `lastStream` is the live reply of the previous pass: the
    // same text is not parsed again.
    static SideChannelScan read(const ProjectFiles &files, const QDateTime &freshSince, const QDateTime &now,
                                const std::optional<QString> &lastStream);
};
