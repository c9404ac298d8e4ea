#include "console/ProjectUsageReport.h"

#include <QLocale>

#include <algorithm>
#include <limits>

namespace {

constexpr qsizetype MinNameWidth = 12;
constexpr qsizetype MaxNameWidth = 28;
constexpr qsizetype TokensWidth = 12;

// Fills with blanks to `width`, or cuts to it.
QString fitted(const QString &text, qsizetype width)
{
    return text.left(width).leftJustified(width, u' ');
}

QString nameCell(const QString &name, qsizetype width)
{
    if (name.size() > width)
        return name.left(width - 1) + u'…';
    return name.leftJustified(width, u' ');
}

QString dollars(double cost)
{
    return u'$' + QString::asprintf("%.4f", cost);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace

QString ProjectUsageReport::text()
{
    return text(UsageReport::allProjectTotals());
}

QString ProjectUsageReport::text(const QList<UsageReport::ProjectTotals> &totals)
{
    if (totals.isEmpty())
        return u"No usage logged yet. Run the agent once and this will show tokens and estimated cost for each "
               u"project."_qs;
    QList<UsageReport::ProjectTotals> rows = totals;
    std::stable_partition(rows.begin(), rows.end(), [](const auto &row) { return row.isCurrent; });

    qsizetype width = MinNameWidth;
    for (const auto &row : rows)
        width = std::max(width, row.name.size());
    width = std::min(width, MaxNameWidth);

    QStringList lines{fitted(u"PROJECT"_qs, width) + u"  "_qs + fitted(u"TOKENS"_qs, TokensWidth) + u"COST"_qs};
    qint64 tokens = 0;
    double cost = 0;
    for (const auto &row : rows) {
        lines.append(nameCell(row.name, width) + u"  "_qs + fitted(groupedNumberString(row.tokens), TokensWidth)
                     + dollars(row.cost) + (row.isCurrent ? u"   ← open"_qs : QString()));
        tokens = saturatingAdd(tokens, row.tokens);
        cost += row.cost;
    }
    lines.append(QString(width + 26, u'─'));
    lines.append(fitted(u"TOTAL"_qs, width) + u"  "_qs + fitted(groupedNumberString(tokens), TokensWidth)
                 + dollars(cost));
    lines.append(QString());
    lines.append(u"Estimated from each model's published rates — not a bill from your provider. Only projects "
                 u"stored alongside this one are counted."_qs);
    return lines.join(u'\n');
}

QString ProjectUsageReport::groupedNumberString(qint64 number)
{
    const QString grouped = QLocale().toString(number);
    return grouped.isEmpty() ? QString::number(number) : grouped;
}
