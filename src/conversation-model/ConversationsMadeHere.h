#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

// The conversations this program saved on this computer, per project folder,
// kept in the program's own data folder. A project folder can bring saved
// conversations of its own (a clone, an archive); only this list tells the
// user's own apart from those, so that pruning removes the arrivals first.
class ConversationsMadeHere
{
public:
    // Ids beyond this many per project are forgotten, oldest first.
    static constexpr int Remembered = 4000;

    static void note(const QString &projectRoot, const QUuid &id);
    static QSet<QUuid> of(const QString &projectRoot);

private:
    static QString fileFor(const QString &projectRoot);
};
