/*
 * Turns the text printed by a database run into a card. The output is scanned line by line, and
 * the first line that starts with a marker decides: an error becomes a message, and a result's
 * JSON becomes an HTML table. Output without a marker, or with a payload that is not a JSON
 * object, is shown as it came. Cell values pass through plainText() and are then escaped before
 * they enter the markup.
 */
#include "console/DatabaseResultCard.h"

#include "runtime/CardPage.h"
#include "runtime/MarkerLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QString NullSpan = QStringLiteral("<span class='null'>NULL</span>");

// The header cells stick to the top of the .tbl box, which scrolls by itself once the table is
// taller than its maximum height.
const QString TableStyle
    = QStringLiteral("<style>\n"
                     "  .hd{color:var(--accent);font-weight:700;font-size:var(--fs);margin-bottom:6px}\n"
                     "  .tbl{overflow:auto;max-height:340px;border:1px solid var(--border);border-radius:8px}\n"
                     "  table{border-collapse:collapse;font-size:var(--fs);font-family:var(--mono);width:100%}\n"
                     "  th{position:sticky;top:0;background:#1b1b1b;color:var(--info);text-align:left;padding:6px 9px;"
                     "border-bottom:1px solid var(--border);white-space:nowrap}\n"
                     "  td{padding:5px 9px;border-bottom:1px solid #181818;color:var(--fg);white-space:nowrap}\n"
                     "  .null{color:var(--dim);font-style:italic}\n"
                     "  .dim{color:var(--dim)}\n"
                     "</style>");

QString profileResultCard(const QString &profileName, const QString &output)
{
    return commandCard(u"db "_qs + profileName, output);
}

bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The limit lies just below the largest qint64, about 9.22e18, so toInteger() can hold what
    // passes. 3.0 counts as an integer, 2.5 does not.
    return std::isfinite(number) && std::floor(number) == number && std::abs(number) < 9.2e18;
}

// Each row is an array, or the rows are not usable at all.
std::optional<QJsonArray> rowsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray rows = value.toArray();
    // One row that is not an array discards them all, and the table then reads "(no rows)".
    if (!std::all_of(rows.begin(), rows.end(), [](const QJsonValue &row) { return row.isArray(); }))
        return std::nullopt;
    return rows;
}

QString cellHTML(const QJsonValue &value)
{
    // The span for null is markup already and must not be escaped. A string cell holding "null"
    // takes the other branch and shows as ordinary text.
    return value.isNull() ? NullSpan : escapeHTML(DatabaseResultCard::plainText(value));
}

} // namespace

QString DatabaseResultCard::plainText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_qs;
    case QJsonValue::Bool:
        return value.toBool() ? u"1"_qs : u"0"_qs;
    case QJsonValue::Double:
        if (isInteger(value))
            return QString::number(value.toInteger());
        // The shortest form that reads back to the same double is used, so 0.1 prints as "0.1" and
        // not with a tail of digits.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString DatabaseResultCard::render(const QString &output, const QString &profileName, const QString &kind)
{
    // The whole output is kept for the cases where no table can be made, so the user still sees
    // what the run printed.
    const QString fallback = output.isEmpty() ? u"(no output)"_qs : output;
    // Lines before the first marker are passed over and those after it are not looked at, so an
    // error line followed by a result line shows the error.
    for (const QString &rawLine : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString line = MarkerLines::trimBlanks(rawLine);
        if (line.startsWith(QLatin1String(ErrorMarker))) {
            const QString message = MarkerLines::trimBlanks(line.mid(qsizetype(qstrlen(ErrorMarker))));
            return profileResultCard(profileName, u"✗ "_qs + message);
        }
        if (line.startsWith(QLatin1String(ResultMarker))) {
            const QString payload = MarkerLines::trimBlanks(line.mid(qsizetype(qstrlen(ResultMarker))));
            const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
            // A payload that does not parse ends the search, and later lines are not tried.
            if (!document.isObject())
                return profileResultCard(profileName, fallback);
            return cardPage(tableFragment(document.object(), profileName, kind));
        }
    }
    return profileResultCard(profileName, fallback);
}

QString DatabaseResultCard::tableFragment(const QJsonObject &result, const QString &profileName, const QString &kind)
{
    const QJsonArray columns = result.value(u"columns"_qs).toArray();
    const QJsonArray rows = rowsOf(result.value(u"rows"_qs)).value_or(QJsonArray());
    const QJsonValue countValue = result.value(u"count"_qs);
    // The count may exceed the rows delivered. When it is missing, fractional or not a number, the
    // number of rows stands in for it.
    const qint64 count = isInteger(countValue) ? countValue.toInteger() : rows.size();

    QString table;
    if (rows.isEmpty()) {
        table = u"<tr><td class='dim'>(no rows)</td></tr>"_qs;
    } else {
        table = u"<tr>"_qs;
        // Headers and cells are written independently, so a row with three cells under two headers
        // still shows all three.
        for (const QJsonValue &column : columns)
            table += u"<th>"_qs + escapeHTML(plainText(column)) + u"</th>"_qs;
        table += u"</tr>"_qs;
        for (const QJsonValue &row : rows) {
            table += u"<tr>"_qs;
            for (const QJsonValue &cell : row.toArray())
                table += u"<td>"_qs + cellHTML(cell) + u"</td>"_qs;
            table += u"</tr>"_qs;
        }
    }
    // The note appears only when rows are held back: 200 rows with a count of 500 give "showing
    // 200 of 500 rows", and equal numbers give no note.
    const QString note = rows.size() < count ? u"<p class='dim'>showing "_qs + QString::number(rows.size()) + u" of "_qs
                                                   + QString::number(count) + u" rows</p>"_qs
                                             : QString();
    // The kind and the profile name come from the user's own profile, so they are escaped like the
    // cells.
    return u"<div class='hd'>"_qs + escapeHTML(kind) + u" · "_qs + escapeHTML(profileName) + u" · "_qs
           + QString::number(count) + u" row(s)</div>\n<div class='tbl'><table>"_qs + table + u"</table></div>"_qs
           + note + u'\n' + TableStyle;
}
