#include "support/Screenshot.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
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

QImage shownOnScreen(QWidget &widget)
{
    QWidget *window = widget.window();
    QScreen *screen = window->screen();
    if (!screen)
        return {};
    const QPoint origin = widget.mapTo(window, QPoint(0, 0));
    return screen->grabWindow(window->winId(), origin.x(), origin.y(), widget.width(), widget.height()).toImage();
}

bool isOneColour(const QImage &picture)
{
    if (picture.isNull())
        return true;
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

} // namespace vantle::test
