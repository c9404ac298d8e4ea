/*
 * Turns positions given as fractions of the screen into the argument lists idb is started with,
 * and reads the screen's size in points out of the text idb printed. That parsed size is the
 * factor the tap and swipe builders multiply by, so it has to be known before either is called.
 * Nothing here starts a process or keeps state; an empty optional tells the caller there is
 * nothing to send.
 */
#include "devices/SimulatorInput.h"

#include <cmath>
#include <limits>

namespace SimulatorInput {

namespace {

// The run of digits right after the first `key`; none when there is none.
std::optional<double> numberAfter(const QString &output, QLatin1String key)
{
    const qsizetype at = output.indexOf(key);
    if (at < 0)
        return std::nullopt;
    qsizetype end = at + key.size();
    // Stops at the first character that is not an ASCII digit: "393.5" gives 393, and "-5" gives
    // no digits and so no number.
    while (end < output.size() && output[end] >= QLatin1Char('0') && output[end] <= QLatin1Char('9'))
        ++end;
    const QString digits = output.mid(at + key.size(), end - at - key.size());
    if (digits.isEmpty())
        return std::nullopt;
    return digits.toDouble();
}

// Rounded half away from zero; none when not finite or beyond 64 bits.
std::optional<qint64> rounded(double value)
{
    const double whole = std::round(value);
    // The upper test needs >= because the largest qint64 becomes 2^63 as a double, one more than
    // fits; the smallest converts exactly.
    if (!std::isfinite(whole) || whole < double(std::numeric_limits<qint64>::min())
        || whole >= double(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    return qint64(whole);
}

} // namespace

std::optional<QSizeF> parseScreenPoints(const QString &describeOutput)
{
    const std::optional<double> width = numberAfter(describeOutput, QLatin1String("width_points="));
    const std::optional<double> height = numberAfter(describeOutput, QLatin1String("height_points="));
    if (!width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return QSizeF(*width, *height);
}

std::optional<QStringList> tapArguments(const QString &udid, double x, double y, QSizeF points)
{
    const std::optional<qint64> px = rounded(x * points.width());
    const std::optional<qint64> py = rounded(y * points.height());
    // The far edge still counts: at a width of 393, x = 1.0 gives 393 and passes, while 1.01 gives
    // 397 and is refused.
    if (!px || !py || *px < 0 || *py < 0 || *px > points.width() || *py > points.height())
        return std::nullopt;
    return QStringList{QStringLiteral("ui"), QStringLiteral("tap"), QStringLiteral("--udid"), udid,
                       QString::number(*px), QString::number(*py)};
}

std::optional<QStringList> swipeArguments(const QString &udid, double x1, double y1, double x2, double y2,
                                          double seconds, QSizeF points)
{
    QStringList arguments{QStringLiteral("ui"),       QStringLiteral("swipe"), QStringLiteral("--udid"), udid,
                          QStringLiteral("--duration"), QString::asprintf("%.2f", seconds)};
    const double coordinates[] = {x1, y1, x2, y2};
    for (int i = 0; i < 4; ++i) {
        const double side = i % 2 == 0 ? points.width() : points.height();
        // Infinities are clamped to an edge below, but a NaN has no nearest edge.
        if (std::isnan(coordinates[i]))
            return std::nullopt;
        const std::optional<qint64> scaled = rounded(std::clamp(coordinates[i], 0.0, 1.0) * side);
        if (!scaled)
            return std::nullopt;
        arguments.append(QString::number(*scaled));
    }
    return arguments;
}

QStringList typeArguments(const QString &udid, const QString &text)
{
    return {QStringLiteral("ui"), QStringLiteral("text"), QStringLiteral("--udid"), udid, text};
}

QStringList homeArguments(const QString &udid)
{
    return {QStringLiteral("ui"), QStringLiteral("button"), QStringLiteral("--udid"), udid, QStringLiteral("HOME")};
}

} // namespace SimulatorInput
