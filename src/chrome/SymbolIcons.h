#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QString>

// The app's own small icon set, named like the system symbols the screens
// ask for ("doc.on.doc", "checkmark", "photo", ...). Icons are SVGs drawn in
// `currentColor`, tinted on use.
class SymbolIcons
{
public:
    static bool has(const QString &name);
    // A transparent pixmap of `size` logical pixels; empty for unknown names.
    // Drawn once per name, colour, size and ratio on the window's thread.
    static QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    static QIcon icon(const QString &name, const QColor &color, int size = 16);
    struct Request
    {
        QString name;
        QColor color;
        int size;
        qreal devicePixelRatio = 1.0;
    };
    // Draws the given icons on a worker thread ahead of their first use, so
    // that the first paint of a window finds them drawn: pixmap() takes a
    // drawing made here instead of parsing the SVG on the window's thread.
    static void prepare(const QList<Request> &requests);
    // The app's logo (square, in its own colours): the wallpaper's image and
    // the window icon.
    static QString appLogoPath();
    static QIcon appLogo();

private:
    static QImage draw(const QString &name, const QColor &color, int size, qreal devicePixelRatio);
};
