#pragma once

#include "console/LaptopCommandClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Moving one file between the project and the laptop, shared by the console's
// one-shot sync and pull and by the continuous file mirror.
//
// A laptop path names a file below the project root ("src/main.py"). It never
// leaves the project: absolute paths, empty, "." and ".." components,
// backslashes and NUL are refused, and a fetched file is written only when
// its folder, with every link resolved, lies inside the project root.
//
// The folders that stay on this computer (.git, .vantle and the others the
// project's walk leaves out, at any depth) move in neither direction, and a
// fetched file never silently replaces a local file that differs from it.
class LaptopFileTransfer
{
public:
    // Files above this size are never sent.
    static constexpr qint64 MaxSendBytes = 5'000'000;
    static constexpr auto RefusedPath = "refused: the path leaves the project folder";
    static constexpr auto ProtectedPath = "refused: a folder that stays on this computer";
    static constexpr auto KeptLocal = "kept the local file, which differs from the laptop's";
    static constexpr auto RefusedName = "refused: a name with line breaks or hidden control characters";

    // True when `relative` may name a file of the project.
    static bool isSafeLaptopPath(const QString &relative);
    // True when every folder and file name of `relative` is one the program
    // writes (ProjectFiles::isSafeFileName): no line breaks, no controls
    // that hide or reorder what a name shows.
    static bool hasWritableNames(const QString &relative);
    // True when `relative` is safe, its names writable, and outside the
    // folders that stay on this computer: the files a pull or the mirror
    // fetches.
    static bool isMirroredPath(const QString &relative);
    // Why a pull does not fetch `relative`; none when it may.
    static std::optional<QString> refusal(const QString &relative);

    // The "write" arguments for `bytes`: text that decodes as UTF-8 goes as
    // "content", other bytes as "b64" (standard base64, no line breaks).
    static QJsonObject writeArguments(const QString &relative, const QByteArray &bytes);
    // The bytes of a file to send (a link is followed), at most MaxSendBytes;
    // the error text otherwise.
    static std::optional<QByteArray> readForSending(const QString &path, QString *error);
    // The failure of a "write" answer: none for an answer without error,
    // unless it says "ok": false.
    static std::optional<QString> writeFailure(const LaptopCommandClient::Reply &reply);

    // Reads `path` and sends it to the laptop as `relative`; the error text
    // on failure. Runs the read on the calling thread.
    static QCoro::Task<std::optional<QString>> push(LaptopCommandClient &client, QString path, QString relative);

    // The bytes of a "read" answer's "b64", strictly decoded; none when it
    // is missing, not text or not base64.
    static std::optional<QByteArray> decodeReadAnswer(const QJsonObject &answer);

    // Writes `bytes` to the project file `relative` of the current project
    // root (read under its lock), creating missing folders: atomically, and
    // when that fails once more directly (never through a link at the
    // target). The error text on failure.
    //
    // A local file already there is left as it is when it holds the same
    // bytes (a success), and is replaced only when its modification time is
    // `replaceable`: the version the caller handled last, whose content the
    // laptop has seen. Any other local file or link is kept, and the answer
    // is KeptLocal.
    static std::optional<QString> writeLocal(const QByteArray &bytes, const QString &relative,
                                             const std::optional<QDateTime> &replaceable = std::nullopt);
    // The same below `root`, for a caller that read the root already.
    static std::optional<QString> writeLocal(const QByteArray &bytes, const QString &relative, const QString &root,
                                             const std::optional<QDateTime> &replaceable = std::nullopt);
};
