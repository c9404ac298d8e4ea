/*
 * Sums tokens and cost out of JSON usage logs, for one project in three groupings or for each
 * folder beside it as a single line. Both paths go through readLogs, and small readers then pick
 * out each field with a fallback for a wrong type, so one bad field does not cost the rest of its
 * log. Totals, provider rows and date rows come from a session's "totals" object, but model rows
 * come from its "iterations", so the model rows need not add up to the totals.
 */
#include "accounts/UsageReport.h"

#include "project/ProjectRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Token sums stop at the ends of the 64-bit range instead of wrapping.
qint64 addTokens(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // An overflow needs two operands of the same sign, so the sign of b alone tells which end was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

// A JSON number with a whole value that fits; 0 otherwise.
qint64 integral(const QJsonValue &value)
{
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The bound lies just under 2^63 (about 9.223e18), which keeps the cast below defined. 1200.0
    // gives 1200, while 10.5 and 1e19 both give 0.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= 9.2e18)
        return 0;
    return qint64(number);
}

// Keeps fractions, unlike integral; a missing key or a quoted number such as "0.5" counts as 0.
double number(const QJsonValue &value)
{
    return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : 0;
}

// The fallback replaces a missing or non-string value only; an empty string is kept and becomes a
// key of its own.
QString text(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

qint64 inputPlusOutput(const QJsonObject &object)
{
    return addTokens(integral(object.value(QLatin1String("input_tokens"))),
                     integral(object.value(QLatin1String("output_tokens"))));
}

// The log files of a project as parsed objects, with their file names; none
// when the folder cannot be listed.
struct LogFile
{
    QString baseName;
    QJsonObject object;
};

std::optional<QList<LogFile>> readLogs(const QString &projectRoot)
{
    const QDir folder(QDir(projectRoot).filePath(QString::fromLatin1(UsageReport::LogsFolder)));
    // No listable folder gives nullopt, while a folder without usable logs gives an empty list.
    // Below this point a file that cannot be opened or is not a JSON object is skipped by itself.
    if (!folder.exists() || !folder.isReadable())
        return std::nullopt;
    QList<LogFile> logs;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The comparison is case-sensitive and looks at the last suffix only: "day.1.json" is read
        // and gets the base name "day.1", "day.JSON" is not read.
        if (entry.suffix() != QLatin1String("json"))
            continue;
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (document.isObject())
            logs.append({entry.completeBaseName(), document.object()});
    }
    return logs;
}

// A value that is not an array reads as an empty one, so a missing "sessions" or "iterations"
// simply yields no objects.
QList<QJsonObject> objectsOf(const QJsonValue &value)
{
    QList<QJsonObject> objects;
    for (const QJsonValue &item : value.toArray())
        if (item.isObject())
            objects.append(item.toObject());
    return objects;
}

// The first use of a key creates its row at zero, with the key as both id and name; later uses add
// to that row.
void add(QMap<QString, UsageReport::Row> &grouping, const QString &key, qint64 tokens, double cost)
{
    auto it = grouping.find(key);
    if (it == grouping.end())
        it = grouping.insert(key, UsageReport::Row{key, key, 0, 0});
    it->tokens = addTokens(it->tokens, tokens);
    it->cost += cost;
}

QList<UsageReport::Row> byCost(const QMap<QString, UsageReport::Row> &grouping)
{
    QList<UsageReport::Row> rows = grouping.values(); // in key order, so ties stay in it
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.cost > b.cost; });
    return rows;
}

} // namespace

UsageReport UsageReport::currentProject()
{
    return forProject(currentProjectRootPath());
}

UsageReport UsageReport::forProject(const QString &root)
{
    UsageReport report;
    const auto logs = readLogs(root);
    if (!logs)
        return report;
    QMap<QString, Row> providers, models, dates;
    const QString unknown = QString::fromLatin1(UnknownKey);
    for (const LogFile &log : *logs) {
        // The file name stands in when the log has no date text. Files that give the same date
        // share one row.
        const QString date = text(log.object, "date", log.baseName);
        for (const QJsonObject &session : objectsOf(log.object.value(QLatin1String("sessions")))) {
            const QString provider = text(session, "provider", unknown);
            const QJsonObject totals = session.value(QLatin1String("totals")).toObject();
            const qint64 tokens = inputPlusOutput(totals);
            const double cost = number(totals.value(QLatin1String("cost_usd")));
            report.totalTokens = addTokens(report.totalTokens, tokens);
            add(providers, provider, tokens, cost);
            add(dates, date, tokens, cost);
            for (const QJsonObject &call : objectsOf(session.value(QLatin1String("iterations")))) {
                // An iteration without a type counts as a model call; one with another type is
                // left out of the model rows.
                if (text(call, "type", QStringLiteral("usage")) != QLatin1String("usage"))
                    continue;
                add(models, text(call, "model", unknown), inputPlusOutput(call),
                    number(call.value(QLatin1String("iteration_cost_usd"))));
            }
            report.totalCost += cost;
        }
    }
    report.byProvider = byCost(providers);
    report.byModel = byCost(models);
    // The map yields dates in ascending text order, so reversing puts the greatest first. This is
    // text comparison, where "9" ranks above "10".
    report.byDate = dates.values();
    std::reverse(report.byDate.begin(), report.byDate.end());
    return report;
}

QList<UsageReport::ProjectTotals> UsageReport::allProjectTotals()
{
    return allProjectTotals(currentProjectRootPath());
}

QList<UsageReport::ProjectTotals> UsageReport::allProjectTotals(const QString &currentRoot)
{
    QList<ProjectTotals> projects;
    const QFileInfo current(currentRoot);
    // The folder that holds the project: for /work/app this is /work, and its subfolders are the
    // candidates.
    const QDir parent = current.absoluteDir();
    if (!parent.exists())
        return projects;
    // Both sides of the later comparison are cleaned, so "." parts or doubled slashes do not hide
    // the current project. Symbolic links are not resolved.
    const QString currentPath = QDir::cleanPath(current.absoluteFilePath());
    const QFileInfoList entries = parent.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const auto logs = readLogs(entry.absoluteFilePath());
        if (!logs)
            continue;
        ProjectTotals totals{entry.absoluteFilePath(), entry.fileName(), 0, 0, false};
        for (const LogFile &log : *logs) {
            for (const QJsonObject &session : objectsOf(log.object.value(QLatin1String("sessions")))) {
                const QJsonObject sessionTotals = session.value(QLatin1String("totals")).toObject();
                totals.tokens = addTokens(totals.tokens, inputPlusOutput(sessionTotals));
                totals.cost += number(sessionTotals.value(QLatin1String("cost_usd")));
            }
        }
        // Either figure above zero keeps the folder: 0 tokens with a cost of 0.02 is still listed.
        if (totals.tokens <= 0 && totals.cost <= 0)
            continue;
        totals.isCurrent = QDir::cleanPath(entry.absoluteFilePath()) == currentPath;
        projects.append(totals);
    }
    // The entries arrived sorted by name and the sort is stable, so folders of equal cost stay in
    // name order.
    std::stable_sort(projects.begin(), projects.end(), [](const auto &a, const auto &b) { return a.cost > b.cost; });
    return projects;
}
