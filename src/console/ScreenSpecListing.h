#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The text of `ui list`: the project's screen specs, the other JSON files
// with why they are no specs, and the usage line. Reads the file system
// only; never fails.
namespace ScreenSpecListing {

QString listScreenSpecs(const QString &projectRoot);
// Every ".json" file below the folder, with the spec discovery's skips.
QList<QUrl> findJSONFiles(const QString &folder);
// "✓ spec", or why the file is none; links are followed only inside the
// project.
QString specFileStatus(const QUrl &file, const QString &projectRoot);

} // namespace ScreenSpecListing
