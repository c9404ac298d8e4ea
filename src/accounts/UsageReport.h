#pragma once

#include <QList>
#include <QString>

// Token and cost figures recomputed from the usage logs the agent runtime
// writes into each project (<project>/usage_logs/*.json). Plain reads at the
// moment of the call: nothing is cached or written, and what cannot be read
// counts as absent. Any thread.
struct UsageReport
{
    static constexpr auto LogsFolder = "usage_logs";
    static constexpr auto UnknownKey = "unknown";

    struct Row
    {
        QString id; // the grouping key: a provider text, a model id or a date
        QString name;
        qint64 tokens = 0;
        double cost = 0;

        bool operator==(const Row &) const = default;
    };

    struct ProjectTotals
    {
        QString id; // the folder's absolute path
        QString name;
        qint64 tokens = 0;
        double cost = 0;
        bool isCurrent = false;

        bool operator==(const ProjectTotals &) const = default;
    };

    qint64 totalTokens = 0;
    double totalCost = 0;
    QList<Row> byProvider; // highest cost first
    QList<Row> byModel; // highest cost first; only model calls feed it
    QList<Row> byDate; // greatest date text first

    // The current project's logs.
    static UsageReport currentProject();
    static UsageReport forProject(const QString &root);

    // Every folder beside the current project (itself included) with logged
    // usage, highest cost first.
    static QList<ProjectTotals> allProjectTotals();
    static QList<ProjectTotals> allProjectTotals(const QString &currentRoot);
};
