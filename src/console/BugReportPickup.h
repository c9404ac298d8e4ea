#pragma once

#include "project/BugReportDraft.h"
#include "runtime/ConsoleReply.h"

#include <QDateTime>
#include <QString>

#include <optional>

// After every agent run: a bug report the agent drafted into the project's
// ".vantle/bug_report.json" goes to the review sheet once. Only a regular
// file, no link, of at most MaxBytes and written during the run is read.
class BugReportPickup
{
public:
    static constexpr auto RequestFile = ".vantle/bug_report.json";
    static constexpr qint64 MaxBytes = 1024 * 1024;

    // The draft of a valid request file in `projectRoot`, fresh since
    // `runStart`; the file is removed when it is taken. None leaves the file.
    static std::optional<BugReportDraft> take(const QString &projectRoot, const QDateTime &runStart);
    // take() on the current project; a draft found becomes the reply's effect
    // that opens the review sheet.
    static ConsoleReply pickUp(const QDateTime &runStart);
};
