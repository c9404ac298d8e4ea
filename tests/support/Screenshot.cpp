#include "support/Screenshot.h"

#include <QDir>
#include <QImage>
#include <QWidget>

namespace vantle::test {

namespace {

QString pathFor(const QString &name)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(name.endsWith(u".png"_qs) ? name : name + u".png"_qs);
}

} // namespace

QString screenshotFolder()
{
    return qEnvironmentVariable("VANTLE_SCREENSHOT_DIR");
}

bool saveScreenshot(const QImage &picture, const QString &name)
{
    const QString path = pathFor(name);
    return path.isEmpty() || picture.save(path);
}

bool saveScreenshot(QWidget &widget, const QString &name)
{
    const QString path = pathFor(name);
    return path.isEmpty() || widget.grab().save(path);
}

} // namespace vantle::test
