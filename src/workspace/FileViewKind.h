#pragma once

#include <QString>

// Which view a project file opens in, chosen by its lower-cased extension.
// The main window's file tabs and the file browser's viewer sheet share it.
// Only "md" counts as markdown; "markdown", "heif" and files without an
// extension open in the code editor.
enum class FileViewKind { notebook, markdown, image, code };

FileViewKind fileViewKind(const QString &path);

// The symbol a file tab shows for a file.
QString fileTabIcon(const QString &path);
