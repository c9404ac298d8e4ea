#pragma once

#include <QSet>
#include <QString>

// The image extensions the file browser shows with the photo symbol and
// opens in its image viewer (lower case).
const QSet<QString> &viewerImageExtensions();

// The symbol of a tree row: a folder, or a file by its lower-cased extension.
QString fileIconName(const QString &path, bool isDirectory);
