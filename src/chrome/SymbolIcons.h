#pragma once

#include <QColor>
#include <QIcon>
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
    // The app's logo (square, in its own colours): the wallpaper's image and
    // the window icon.
    static QString appLogoPath();
    static QIcon appLogo();

private:
    static QPixmap draw(const QString &name, const QColor &color, int size, qreal devicePixelRatio);
};
