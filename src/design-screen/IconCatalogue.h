#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct IconCategory
{
    QString title;
    QStringList symbols;
};

// The symbols the icon picker offers, in eight fixed groups. Any other name
// can still be typed in the inspector; this is a choice, not a limit.
class IconCatalogue
{
public:
    // The whole catalogue in display order, made once.
    static const QList<IconCategory> &categories();
    // The groups whose symbols contain the lower-cased query, with only those
    // symbols; all of them for a blank query. Titles are not searched.
    static QList<IconCategory> filtered(const QString &query);
    // The line shown when nothing matches, quoting the query as typed.
    static QString noMatchText(const QString &query);
};
