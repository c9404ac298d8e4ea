/*
 * Adapts the offscreen web snapshotter to the conversation model's callback interface. Each job
 * creates its own snapshotter, whose single result is translated into an outcome and passed to the
 * caller's done function.
 */
#include "conversation-screen/PageRendererAdapter.h"

#include "render/WebSnapshotter.h"

#include <QCoreApplication>
#include <QTimer>

PageRenderer webSnapshotPageRenderer()
{
    // The callback is built before the snapshotter's address is known, so both share a holder that
    // starts null and is filled once construction returns.
    return [](const PageRenderJob &job, std::function<void(PageRenderOutcome)> done) {
        auto holder = std::make_shared<WebSnapshotter *>(nullptr);
        *holder = new WebSnapshotter(job.page, job.readAccess, job.script, job.width, job.height,
                                     [holder, done = std::move(done)](const SnapshotResult &result) {
                                         PageRenderOutcome outcome;
                                         if (result.ok) {
                                             outcome.data = result.payload;
                                             outcome.pageErrors = result.errors;
                                         } else {
                                             // A failed snapshot carries only the error's
                                             // description; data and page errors keep their
                                             // defaults.
                                             outcome.error = result.error.description;
                                         }
                                         // Released after its own call has returned.
                                         if (*holder)
                                             (*holder)->deleteLater();
                                         done(outcome);
                                     },
                                     QCoreApplication::instance());
    };
}
