#pragma once

#include <QJsonValue>
#include <QString>

// The page for what the runtime's database module printed for one `db`
// request: a table from its "@@DBRESULT@@" line, an error card from its
// "@@DBERR@@" line, or the output as it came when neither is usable. Pure,
// apart from the current theme that the card page reads.
class DatabaseResultCard
{
public:
    static constexpr auto ResultMarker = "@@DBRESULT@@";
    static constexpr auto ErrorMarker = "@@DBERR@@";

    static QString render(const QString &output, const QString &profileName, const QString &kind);
    // A cell's text before escaping; null reads "null" (the table shows its own span).
    static QString plainText(const QJsonValue &value);

private:
    static QString tableFragment(const QJsonObject &result, const QString &profileName, const QString &kind);
};
