/*
 * Runs findXcodeProject() on Qt's thread pool and passes its result on through a future watcher.
 */
#include "devices-screen/ProjectLookup.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

void lookUpXcodeProject(QObject *context, const QString &folder,
                        std::function<void(const std::optional<XcodeContainer> &)> found)
{
    // As a child of `context` the watcher dies with it, so `found` is not called after that.
    auto *watcher = new QFutureWatcher<std::optional<XcodeContainer>>(context);
    QObject::connect(watcher, &QFutureWatcher<std::optional<XcodeContainer>>::finished, context,
                     [watcher, found = std::move(found)] {
                         found(watcher->result());
                         watcher->deleteLater();
                     });
    // Set only after connecting, so that a search that ends at once is not missed.
    watcher->setFuture(QtConcurrent::run([folder] { return findXcodeProject(folder); }));
}
