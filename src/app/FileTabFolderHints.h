#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

// What each tab shows of its file's folder, in the order of `urls`: empty for
// a file whose name no other tab shares; for one that shares it, the fewest
// trailing folder names that tell it from every other tab of that name
// ("app" for src/app/main.cpp beside tests/main.cpp), or the whole folder
// when fewer will not do.
QStringList fileTabFolderHints(const QList<QUrl> &urls);
