#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QUrl>

// The process-wide project root. Any thread may read it: copy it with
// currentProjectRoot() at the moment of use and never keep it. Only
// ProjectStore::setCurrentRoot (main thread) writes it.

// Guards the root; held only while the value is copied or assigned.
QMutex &projectRootLock();

// A copy of the root, as a file URL. The first read fixes it to the internal
// default folder of the scope active at that moment (and creates that folder).
QUrl currentProjectRoot();
// The same as a local path without a trailing slash.
QString currentProjectRootPath();

// Announces root changes; the open project store owns the one announcer
// (ProjectStore::root()). vantleProjectChanged is emitted on the writer's
// thread (the main thread); connect with a context object on your own thread
// to receive it queued.
class ProjectRoot : public QObject
{
    Q_OBJECT

signals:
    void vantleProjectChanged(const QUrl &root);

private:
    ProjectRoot() = default;
    friend class ProjectStore;
    static void assign(const QUrl &root);
};

// Forgets the root so that the next read starts again (tests only).
void resetProjectRootForTesting();
