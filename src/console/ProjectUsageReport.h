#pragma once

#include "accounts/UsageReport.h"

#include <QList>
#include <QString>

// The "/project_usage_report" text: logged tokens and estimated cost of every
// project beside the open one, as a fixed-width table for a card's
// monospaced body.
class ProjectUsageReport
{
public:
    // The report over what the usage logs hold now.
    static QString text();
    // The report over given totals; the open project is listed first.
    static QString text(const QList<UsageReport::ProjectTotals> &totals);
    // The number with the current locale's grouping separators.
    static QString groupedNumberString(qint64 number);
};
