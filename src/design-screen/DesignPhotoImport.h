#pragma once

#include <QPointer>
#include <QString>

#include <qcorotask.h>

#include <optional>

class SpecNode;
class UISpecStore;

// The import of one picked photo for one image node: the file is read,
// decoded and written on a worker, and the result is applied on the
// window's thread to the node the import started for, even when another
// node is selected by then. When that node has left the document (deleted,
// or replaced by undo or another screen), the new file is deleted and
// nothing is recorded.
class DesignPhotoImport
{
public:
    static constexpr auto AssetPathKey = "assetPath";

    // The stored path, or none when nothing was stored.
    static QCoro::Task<std::optional<QString>> run(QString file, QPointer<SpecNode> node, UISpecStore *store);
};
