/*
 * Turns byte counts, download counts and ISO timestamps into short display texts, and recognises
 * shard names by their ending. The functions share no state and read no clock, since the caller
 * passes the current time.
 */
#include "ondevice/EdgeModelFormat.h"

#include <QRegularExpression>

#include <cmath>

namespace EdgeModelFormat {

QString sizeLabel(qint64 bytes)
{
    const qint64 counted = std::max<qint64>(bytes, 0);
    const double megabytes = double(counted) / 1048576.0;
    // The unit is chosen on the exact value and rounding comes after: 1610612736 bytes are 1536
    // MB, shown as "1.5 GB".
    if (megabytes >= 1024)
        return QString::asprintf("%.1f GB", megabytes / 1024.0);
    // Below a megabyte "0 MB" would read as an empty file.
    if (counted >= 1048576)
        return QString::asprintf("%.0f MB", megabytes);
    if (counted >= 1024)
        return QString::asprintf("%.0f KB", double(counted) / 1024.0);
    return counted == 1 ? QStringLiteral("1 byte") : QString::number(counted) + QStringLiteral(" bytes");
}

QString countLabel(qint64 count)
{
    if (count < 1000)
        return QString::number(count);
    if (count < 1000000)
        return QString::asprintf("%.1fK", double(count) / 1000.0);
    return QString::asprintf("%.1fM", double(count) / 1000000.0);
}

namespace {

QString unitsAgo(qint64 amount, const char *unit, bool past)
{
    const QString name = QString::fromLatin1(unit) + (amount == 1 ? QString() : u"s"_qs);
    const QString figure = QString::number(amount) + u' ' + name;
    return past ? figure + u" ago"_qs : u"in "_qs + figure;
}

} // namespace

QString relativeDate(const QString &timestamp, const QDateTime &now)
{
    QDateTime when = QDateTime::fromString(timestamp, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(timestamp, Qt::ISODate);
    // Only full internet date-times, with a zone: a bare date is not one.
    if (!when.isValid() || !timestamp.contains(u'T'))
        return timestamp;
    // Positive when the timestamp lies before `now`; the sign picks "ago" or "in", and the size
    // picks the unit.
    const qint64 seconds = when.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 span = std::llabs(seconds);
    struct Unit
    {
        const char *name;
        qint64 seconds;
    };
    // Ordered from largest to smallest because the loop takes the first unit that fits. Division
    // drops the rest: 45 days give 45 / 30 = 1, so "1 month ago".
    static constexpr Unit units[] = {
        {"year", 365 * 86400}, {"month", 30 * 86400}, {"week", 7 * 86400}, {"day", 86400},
        {"hour", 3600},        {"minute", 60},        {"second", 1},
    };
    for (const Unit &unit : units) {
        if (span >= unit.seconds)
            return unitsAgo(span / unit.seconds, unit.name, past);
    }
    // Reached only when the span is 0 seconds, as one second already matches the last unit.
    return QStringLiteral("now");
}

bool isSharded(const QString &id)
{
    static const QRegularExpression shard(QStringLiteral("-\\d{5}-of-\\d{5}$"));
    return shard.match(id).hasMatch();
}

} // namespace EdgeModelFormat
