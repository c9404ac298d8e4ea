/*
 * Reads the simulator listing and arranges it for display. Parsing checks the whole JSON shape,
 * turns each runtime identifier into a label and stores that label in every simulator under it.
 * Grouping then relies on these labels: equal ones share a group, and their family prefix and
 * version digits decide the order of the groups. The functions keep no state between calls.
 */
#include "devices/Simulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <algorithm>

// Decided by name prefix alone; a name that matches none of the three, whatever the device, counts
// as a phone.
Simulator::Kind Simulator::kind() const
{
    if (name.startsWith(QLatin1String("iPad")))
        return Kind::Pad;
    if (name.startsWith(QLatin1String("Apple Watch")))
        return Kind::Watch;
    if (name.startsWith(QLatin1String("Apple Vision")))
        return Kind::Vision;
    return Kind::Phone;
}

QString Simulator::symbolOf(Kind kind)
{
    switch (kind) {
    case Kind::Pad:
        return QStringLiteral("ipad");
    case Kind::Watch:
        return QStringLiteral("applewatch");
    case Kind::Vision:
        return QStringLiteral("visionpro");
    case Kind::Phone:
        break;
    }
    return QStringLiteral("iphone");
}

// Covers the same four fields that the defaulted operator== compares, so equal simulators hash
// alike. A field added to the struct takes part in equality at once, but not here.
size_t qHash(const Simulator &simulator, size_t seed)
{
    return qHashMulti(seed, simulator.id, simulator.name, simulator.runtime, simulator.state);
}

namespace {

// "com.apple.CoreSimulator.SimRuntime.iOS-17-5" -> "iOS 17.5"; empty when the
// identifier has no "-".
QString runtimeLabel(const QString &identifier)
{
    // An identifier without "SimRuntime." stays whole. For "xrOS-1-0" the first dash is at 4: the
    // family "xrOS" becomes "visionOS", the rest "1-0" becomes "1.0", giving "visionOS 1.0".
    const QString piece = identifier.split(QStringLiteral("SimRuntime.")).last();
    const qsizetype dash = piece.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {};
    QString family = piece.left(dash);
    family.replace(QLatin1String("xrOS"), QLatin1String("visionOS"));
    QString version = piece.mid(dash + 1);
    version.replace(QLatin1Char('-'), QLatin1Char('.'));
    return family + QLatin1Char(' ') + version;
}

QString textMember(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

// The position in the list is the rank, so iOS gives 0 and tvOS 3; an unknown family gives 4 and
// sorts after them.
int familyRank(const QString &label)
{
    static const QStringList families{QStringLiteral("iOS"), QStringLiteral("watchOS"), QStringLiteral("visionOS"),
                                      QStringLiteral("tvOS")};
    for (int rank = 0; rank < families.size(); ++rank) {
        if (label.startsWith(families[rank]))
            return rank;
    }
    return int(families.size());
}

// Runs of digits compared by value, other characters by code point; no locale.
int compareNumerically(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Compare the runs by value without converting: drop leading zeros, then length, then digits.
            QStringView runA = QStringView(a).mid(i, endA - i);
            QStringView runB = QStringView(b).mid(j, endB - j);
            // The last digit is kept, so "00" shrinks to "0" and not to an empty run.
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            // With leading zeros gone, the longer run is the larger number, whatever its length,
            // so no conversion can overflow.
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up and all before was equal; the one with characters left sorts later, so
    // "iOS 17" comes before "iOS 17.5".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool groupComesFirst(const QString &a, const QString &b)
{
    const int rankA = familyRank(a);
    const int rankB = familyRank(b);
    if (rankA != rankB)
        return rankA < rankB;
    // Greater than zero puts the higher version first; equal labels give false, as a strict
    // ordering for the sort requires.
    return compareNumerically(a, b) > 0;
}

bool rowComesFirst(const Simulator &a, const Simulator &b)
{
    const bool padA = a.name.startsWith(QLatin1String("iPad"));
    const bool padB = b.name.startsWith(QLatin1String("iPad"));
    // When just one of the two is an iPad, a comes first exactly if b is that iPad. Names are
    // compared as plain text, so "iPhone 15" precedes "iPhone 9".
    if (padA != padB)
        return padB;
    return a.name < b.name;
}

} // namespace

QList<Simulator> parseSimulatorList(const QString &output)
{
    const QJsonDocument document = QJsonDocument::fromJson(output.toUtf8());
    const QJsonValue devices = document.object().value(QLatin1String("devices"));
    if (!document.isObject() || !devices.isObject())
        return {};
    // Every member must be a list of objects, or nothing is listed.
    const QJsonObject runtimes = devices.toObject();
    // The check runs over all runtimes before anything is collected, so one malformed member
    // empties the result, even under a runtime that would be skipped below.
    for (auto member = runtimes.begin(); member != runtimes.end(); ++member) {
        if (!member->isArray())
            return {};
        for (const QJsonValue &entry : member->toArray()) {
            if (!entry.isObject())
                return {};
        }
    }
    QList<Simulator> simulators;
    for (auto member = runtimes.begin(); member != runtimes.end(); ++member) {
        const QString label = runtimeLabel(member.key());
        // Without a label there is no group to show, so all simulators of this runtime are left
        // out.
        if (label.isEmpty())
            continue;
        for (const QJsonValue &entry : member->toArray()) {
            const QJsonObject device = entry.toObject();
            simulators.append({textMember(device, "udid", {}), textMember(device, "name", QStringLiteral("?")), label,
                               textMember(device, "state", QStringLiteral("Shutdown"))});
        }
    }
    return simulators;
}

QList<RuntimeGroup> groupByRuntime(const QList<Simulator> &simulators)
{
    QList<RuntimeGroup> groups;
    for (const Simulator &simulator : simulators) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const RuntimeGroup &candidate) { return candidate.first == simulator.runtime; });
        if (group == groups.end())
            groups.append({simulator.runtime, {simulator}});
        else
            group->second.append(simulator);
    }
    // Sorting waits until all groups are filled; being stable, it keeps simulators with the same
    // name in their input order.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const RuntimeGroup &a, const RuntimeGroup &b) { return groupComesFirst(a.first, b.first); });
    for (RuntimeGroup &group : groups)
        std::stable_sort(group.second.begin(), group.second.end(), rowComesFirst);
    return groups;
}

// The extension comes without its dot. 15:30:05 at UTC+1 on 2025-03-01 with "png" gives
// "sim-2025-03-01T143005.png"; two captures within one second get the same name.
QString simulatorCaptureName(const QDateTime &when, const QString &extension)
{
    const QString stamp = when.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HHmmss"));
    return QStringLiteral("sim-") + stamp + QLatin1Char('.') + extension;
}
