#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class SpecNode;

// One card of the flow map: a spec file of the project with its tree and
// the screens its navigation actions name.
struct WireframeScreen
{
    // The project-relative path as the store lists it; names the card.
    QString id;
    QString title;
    SpecNode *root = nullptr;
    // In tree order, repeats kept.
    QStringList targets;

    // The listed specs sorted, each read now; entries that resolve to no
    // JSON file, cannot be read, are no UI spec or are too large to show
    // (UISpecFormat::sizeProblem) are left out. `owner`
    // takes the trees.
    static QList<WireframeScreen> load(const QStringList &specs, const QString &projectFolder, QObject *owner);
};
