#pragma once

#include "conversation-model/StreamMarkers.h"
#include "project/RememberedFile.h"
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
    // What the passes so far read of each file: a pass opens only the files
    // whose stamps changed and parses only those whose bytes did. Polls find
    // most files unchanged most of the time.
    struct Memory
    {
        RememberedFile<std::optional<StreamMarkers::All>> stream;
        RememberedFile<qint64> usage;
        RememberedFile<std::optional<QString>> thinking;
        RememberedFile<std::optional<ApprovalRequest>> approval;
        RememberedFile<std::optional<AskRequest>> question;
        RememberedFile<std::optional<ShotRequest>> shot;
        RememberedFile<std::optional<ProjectFormRequest>> projectForm;
        RememberedFile<std::optional<QList<TodoItem>>> todos;
        RememberedFile<std::optional<QString>> imageVerb;
    };

    // A request file and whether it was written since the run started.
    template<typename Request>
    struct Found
    {
        std::optional<Request> request;
        bool fresh = false;
    };

    // The live reply parsed; none when missing or no UTF-8. A feeling in it
    // is stamped with the time of the pass that parsed it.
    std::optional<StreamMarkers::All> stream;
    qint64 usageTotal = 0;
    std::optional<QString> thinking;
    Found<ApprovalRequest> approval;
    Found<AskRequest> question;
    Found<ShotRequest> shot;
    Found<ProjectFormRequest> projectForm;
    // None when todos.json is missing or not a list of to-dos.
    std::optional<QList<TodoItem>> todos;
    std::optional<QString> imageVerb;
    // What the next pass starts from.
    Memory memory;

    // Reads every side-channel file of `files` that changed since `memory`
    // was taken. Request files older than `freshSince` (whole seconds) are
    // not fresh; an invalid time makes every file fresh.
    static SideChannelScan read(const ProjectFiles &files, const QDateTime &freshSince, const QDateTime &now,
                                Memory memory);
};
