/*
 * Strips usage and image marker lines from an agent run's output. Usage is parsed out first and
 * recorded in the store, then the remaining text is split into lines to collect image paths.
 */
#include "runtime/OutputMarkers.h"

#include "runtime/MarkerLines.h"
#include "accounts/UsageStore.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

OutputMarkers::Consumed OutputMarkers::consumeOutputMarkers(const QString &output, UsageStore *store)
{
    UsageStore::Parsed parsed = UsageStore::parseMarkers(output);
    if (store && QThread::currentThread() == store->thread()) {
        store->record(parsed.usages);
    } else if (store && !parsed.usages.isEmpty()) {
        // Counted on the store's thread; the reply does not wait for it.
        QPointer<UsageStore> target(store);
        // The usages are copied into the queued call, because the local result is gone by the time
        // it runs.
        QMetaObject::invokeMethod(
            store,
            [target, usages = parsed.usages] {
                if (target)
                    target->record(usages);
            },
            Qt::QueuedConnection);
    }
    return takeImageLines(parsed.text);
}

OutputMarkers::Consumed OutputMarkers::takeImageLines(const QString &text)
{
    const QString marker = QString::fromLatin1(MarkerLines::Image);
    Consumed result;
    QStringList kept;
    for (const QString &line : text.split(u'\n')) {
        if (const auto path = MarkerLines::payload(line, marker)) {
            if (!path->isEmpty())
                result.images.append(*path);
            continue;
        }
        kept.append(line);
    }
    // Empty lines survive the split, so text without image lines is rebuilt exactly, including a
    // final line break.
    result.text = kept.join(u'\n');
    return result;
}
