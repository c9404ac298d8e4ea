#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

// One simulator as "simctl list" reports it.
struct Simulator
{
    // The device's shape, from its name: it decides the drawn frame.
    enum class Kind { Phone, Pad, Watch, Vision };

    static constexpr auto Booted = "Booted";

    QString id;
    QString name;
    // "<family> <version>", such as "iOS 17.5".
    QString runtime;
    QString state;

    Kind kind() const;
    // The symbol that stands for a kind: "iphone", "ipad", "applewatch" or "visionpro".
    static QString symbolOf(Kind kind);
    bool isBooted() const { return state == QLatin1String(Booted); }

    bool operator==(const Simulator &) const = default;
};

size_t qHash(const Simulator &simulator, size_t seed = 0);

Q_DECLARE_METATYPE(Simulator)

using RuntimeGroup = QPair<QString, QList<Simulator>>;

// The simulators of the JSON printed by "simctl list -j devices available";
// empty for anything that is not that shape. Never fails.
QList<Simulator> parseSimulatorList(const QString &output);

// The simulators grouped by runtime label: iOS, watchOS, visionOS, tvOS, then
// the rest, newer versions first; phones before iPads, each by name.
QList<RuntimeGroup> groupByRuntime(const QList<Simulator> &simulators);

// "sim-<UTC stamp>.<extension>", the stamp like 2025-03-01T143005.
QString simulatorCaptureName(const QDateTime &when, const QString &extension);
