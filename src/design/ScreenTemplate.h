#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One built-in screen a new Design screen can start from. `root` is the
// root node's object in the UI-spec node form; whoever uses a template
// builds a tree of its own from it (SpecNode::fromJSON), so the catalogue
// never changes and a template always gives the same screen.
struct ScreenTemplate
{
    QString id; // lower case; the default screen name and the navigate key
    QString name;
    QString icon;
    QString blurb;
    QJsonObject root;

    // The twelve templates in the picker's order. Built on the first call
    // (safe when several threads make it together), read-only afterwards.
    static const QList<ScreenTemplate> &all();

    // The template a navigate target names: the first whose id equals the
    // target without one trailing ".json", lower-cased; none otherwise.
    static const ScreenTemplate *forTarget(const QString &target);
};
