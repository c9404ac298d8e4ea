#include "render/SymbolIcons.h"

#include "core/Color.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The icons live in this static library: its resource data must be pulled
// in by name, or the linker drops it.
static void initSymbolResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(symbols);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {
QString resourcePath(const QString &name)
{
    initSymbolResources();
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}
} // namespace

bool SymbolIcons::has(const QString &name)
{
    return QFile::exists(resourcePath(name));
}

QPixmap SymbolIcons::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QFile file(resourcePath(name));
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    svg.replace("currentColor", Color::hexString(color).toLatin1());
    QSvgRenderer renderer(svg);
    QPixmap result(QSize(size, size) * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(color.alphaF());
    renderer.render(&painter, QRectF(0, 0, size, size));
    return result;
}

QIcon SymbolIcons::icon(const QString &name, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

QString SymbolIcons::appLogoPath()
{
    initSymbolResources();
    return QStringLiteral(":/brand/AppLogo.svg");
}

QIcon SymbolIcons::appLogo()
{
    QSvgRenderer renderer(appLogoPath());
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
