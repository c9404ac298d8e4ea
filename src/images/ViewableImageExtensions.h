#pragma once

#include <QSet>
#include <QString>

// The lower-cased file extensions the workspace shows as pictures: the file
// browser's row symbol and viewer sheet and the main window's file tabs all
// test against this one set. Built once on first use; read-only, so any
// thread may read it. Not the conversation's image-attachment set, which
// also takes heif.
const QSet<QString> &viewableImageExtensions();

// Whether a path's extension, lower-cased, is in the set.
bool isViewableImagePath(const QString &path);
