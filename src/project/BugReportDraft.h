#pragma once

#include <QString>

// A bug report the agent drafted, for the review sheet.
struct BugReportDraft
{
    QString id; // new for every draft
    QString title;
    QString body;

    bool operator==(const BugReportDraft &) const = default;
};
