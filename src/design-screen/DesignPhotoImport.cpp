/*
 * Runs readAndImport() on a worker thread, waits without blocking, then writes the new path into
 * the node; the picture file is kept only if that write succeeds.
 */
#include "design-screen/DesignPhotoImport.h"

#include "design-screen/DesignImageImport.h"
#include "project/ProjectRoot.h"
#include "design-screen/InspectorBindings.h"
#include "design/SpecNode.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QtConcurrent>

#include <qcorofuture.h>

namespace {

struct WrittenPhoto
{
    QUrl root;
    QString path;
};

std::optional<WrittenPhoto> readAndImport(const QString &file)
{
    QFile picked(file);
    if (!picked.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read once and returned with the path, so that the cleanup finds the file even if another
    // project is opened meanwhile.
    const QUrl root = currentProjectRoot();
    const auto path = DesignImageImport::importDesignImage(picked.readAll(), DesignImageImport::MaxPixelSize, root);
    if (!path)
        return std::nullopt;
    return WrittenPhoto{root, *path};
}

} // namespace

// The parameters are taken by value because they must outlive the caller's statement while the
// coroutine is suspended; node turns null if its object is deleted.
QCoro::Task<std::optional<QString>> DesignPhotoImport::run(QString file, QPointer<SpecNode> node, UISpecStore *store)
{
    QFuture<std::optional<WrittenPhoto>> future = QtConcurrent::run(readAndImport, file);
    co_await qCoro(future).waitForFinished();
    const std::optional<WrittenPhoto> written = future.result();
    if (!written)
        co_return std::nullopt;
    if (node && store && InspectorBindings(*node, *store).write(QLatin1String(AssetPathKey), written->path))
        co_return written->path;
    QFile::remove(QDir(written->root.toLocalFile()).filePath(written->path));
    co_return std::nullopt;
}
