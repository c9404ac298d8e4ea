#pragma once

#include "runtime/ApprovalRequest.h"
#include "runtime/AskRequest.h"
#include "project/ProjectFiles.h"
#include "runtime/ProjectFormRequest.h"
#include "runtime/ShotRequest.h"
#include "runtime/TodoItem.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The files through which the conversation model and the agent runtime talk
// while a request runs, in the project's ".vantle" folder. Names are relative
// to the project root. The readers take whatever bytes are there: anything
// missing, partial, of the wrong JSON type or plain garbage gives the
// documented default or "no news", never a failure.
class SideChannel
{
public:
    static constexpr auto Folder = ".vantle";
    static constexpr auto Stream = ".vantle/stream.txt";
    static constexpr auto Think = ".vantle/think.txt";
    static constexpr auto LiveUsage = ".vantle/live_usage.json";
    static constexpr auto PermRequest = ".vantle/perm_request.json";
    static constexpr auto PermResponse = ".vantle/perm_response.json";
    static constexpr auto AskRequestFile = ".vantle/ask_request.json";
    static constexpr auto AskResponse = ".vantle/ask_response.json";
    static constexpr auto ShotRequestFile = ".vantle/shot_request.json";
    static constexpr auto ShotResult = ".vantle/shot_result.json";
    static constexpr auto ProjectFormRequestFile = ".vantle/project_form_request.json";
    static constexpr auto ProjectFormResponse = ".vantle/project_form_response.json";
    static constexpr auto ImagePending = ".vantle/image_pending";
    static constexpr auto Todos = ".vantle/todos.json";
    static constexpr auto Inbox = ".vantle/inbox.json";
    static constexpr auto InputImages = ".vantle/input_images.json";
    static constexpr auto CancelFlag = ".vantle/cancel.flag";
    static constexpr auto VoiceTranscript = ".vantle/voice-transcript.md";
    static constexpr auto Screenshots = ".vantle/screenshots";
    static constexpr auto Conversations = ".vantle/conversations";
    static constexpr auto Uploads = "uploads";

    static constexpr int MaxInboxMessages = 8;

    // What a request or a list from the agent holds at most, however large
    // its file: longer texts are cut and further entries dropped where the
    // file is parsed, so the window never lays out megabytes of it.
    static constexpr int MaxTodos = 100;
    static constexpr qsizetype MaxTodoChars = 500;
    // The texts of an approval (its tool, path, note, folder, command).
    static constexpr qsizetype MaxRequestTextChars = 100'000;
    static constexpr qsizetype MaxQuestionChars = 4000;
    static constexpr int MaxAnswerOptions = 24;
    static constexpr qsizetype MaxOptionChars = 500;
    static constexpr int MaxFormItems = 24;

    // The nine files removed at the start of every agent turn, in removal order.
    static const QStringList &perTurnFiles();

    // Parses JSON bytes; none when they are not one complete JSON value.
    static std::optional<QJsonValue> parseJson(const QByteArray &bytes);

    // perm_request.json: needs a string "id"; "name" defaults to "tool".
    // Texts past MaxRequestTextChars are cut, and the request says so.
    static std::optional<ApprovalRequest> approvalRequest(const QJsonValue &json);
    // ask_request.json: needs a string "id"; options/items of the wrong shape
    // are empty. Question texts lose the blank lines around them; texts,
    // options and items are kept to the caps above.
    static std::optional<AskRequest> askRequest(const QJsonValue &json);
    // shot_request.json: needs a string "id".
    static std::optional<ShotRequest> shotRequest(const QJsonValue &json);
    // project_form_request.json: needs a string "id"; "platform" defaults to "ios".
    static std::optional<ProjectFormRequest> projectFormRequest(const QJsonValue &json);
    // todos.json: none unless an array of objects; entries without a string
    // "content" are skipped; unknown or missing status is pending. The first
    // MaxTodos entries, each cut to MaxTodoChars.
    static std::optional<QList<TodoItem>> todos(const QJsonValue &json);
    // live_usage.json: "cumulative_input" + "cumulative_output", integers only; 0 otherwise.
    static qint64 liveUsageTotal(const QJsonValue &json);
    // inbox.json: the "messages" list when the file is an object whose every
    // member is an array of strings; an empty list otherwise.
    static QStringList inboxMessages(const QJsonValue &json);
    // image_pending: the trimmed text; none when blank.
    static std::optional<QString> imageVerb(const QString &text);

    // The same readers straight from the project's files.
    static std::optional<QJsonValue> readJson(const ProjectFiles &files, const QString &name);
    static qint64 readLiveUsageTotal(const ProjectFiles &files);

    // Compact JSON as written into the side channel.
    static QByteArray compact(const QJsonValue &json);
};
