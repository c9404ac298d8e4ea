#pragma once

#include <QByteArray>
#include <QString>

// What a file made by name starts with, so that it opens as its kind: a
// notebook (".ipynb", any letter case) is a valid notebook with no cells,
// written the way the notebook editor writes its files; any other file is
// empty.
namespace NewFileContent {

QByteArray forName(const QString &name);

// The bytes of a new notebook.
QByteArray emptyNotebook();

} // namespace NewFileContent
