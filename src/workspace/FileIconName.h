#pragma once

#include <QString>

// The symbol of a tree row: a folder, or a file by its lower-cased extension.
QString fileIconName(const QString &path, bool isDirectory);
