/*
 * Picks the creation result out of everything the Python run printed, reading from the end so that
 * other output before the result does not matter. The last marked line alone decides: if it is
 * malformed, no earlier one is tried.
 */
#include "projects/ProjectCreationOutcome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

std::optional<ProjectCreationOutcome> ProjectCreationOutcome::parse(const QString &printed)
{
    const QString marker = QString::fromLatin1(Marker);
    const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (!line->startsWith(marker))
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line->mid(marker.size()).toUtf8());
        // For anything but an object this is empty, so the lookups below give undefined values and
        // the type check rejects them.
        const QJsonObject object = document.object();
        const QJsonValue ok = object.value(QLatin1String("ok"));
        const QJsonValue message = object.value(QLatin1String("message"));
        const QJsonValue dir = object.value(QLatin1String("dir"));
        if (!document.isObject() || !ok.isBool() || !message.isString() || !dir.isString())
            return std::nullopt;
        return ProjectCreationOutcome{ok.toBool(), message.toString(), dir.toString()};
    }
    return std::nullopt;
}
