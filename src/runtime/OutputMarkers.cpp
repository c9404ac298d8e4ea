#include "runtime/OutputMarkers.h"

#include "runtime/MarkerLines.h"
#include "core/UsageStore.h"

#include <QMetaObject>
#include <QThread>

OutputMarkers::Consumed OutputMarkers::consumeOutputMarkers(const QString &output)
{
    return consumeOutputMarkers(output, UsageStore::shared());
}

OutputMarkers::Consumed OutputMarkers::consumeOutputMarkers(const QString &output, UsageStore &store)
{
    QString withoutUsage;
    if (QThread::currentThread() == store.thread()) {
        withoutUsage = store.consumeMarkers(output);
    } else {
        QMetaObject::invokeMethod(
            &store, [&] { withoutUsage = store.consumeMarkers(output); }, Qt::BlockingQueuedConnection);
    }
    return takeImageLines(withoutUsage);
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
    result.text = kept.join(u'\n');
    return result;
}
