#include "chrome/SymbolIcons.h"

#include "theme/Color.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <iterator>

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

namespace {

const QByteArray WhitePaints[] = {"fill=\"#ffffff\"", "fill=\"#fff\"", "stroke=\"#ffffff\"", "stroke=\"#fff\""};

bool hasWhiteMarks(const QByteArray &svg)
{
    return std::any_of(std::begin(WhitePaints), std::end(WhitePaints),
                       [&](const QByteArray &paint) { return svg.contains(paint); });
}

// The same drawing with its white paint given as `replacement`.
QByteArray withWhiteAs(QByteArray svg, const char *replacement)
{
    for (const QByteArray &paint : WhitePaints) {
        const QByteArray attribute = paint.left(paint.indexOf('=') + 1);
        svg.replace(paint, attribute + '"' + replacement + '"');
    }
    return svg;
}

QString cacheKey(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    return u"symbol:%1:%2:%3:%4"_qs.arg(name, color.name(QColor::HexArgb)).arg(size).arg(devicePixelRatio);
}

// Drawings made ahead on a worker, each taken once by pixmap().
QMutex preparedLock;
QHash<QString, QImage> &prepared()
{
    static QHash<QString, QImage> images;
    return images;
}

QImage takePrepared(const QString &key)
{
    QMutexLocker locker(&preparedLock);
    return prepared().take(key);
}

void render(const QByteArray &svg, QPainter &painter, int size)
{
    QSvgRenderer renderer(svg);
    renderer.render(&painter, QRectF(0, 0, size, size));
}

} // namespace

QPixmap SymbolIcons::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Screens ask for the same few icons on every restyle and rebuild; an
    // SVG parsed and drawn each time was a good part of a frame for a tab
    // strip or the composer. The pixmap cache only works on the window's thread.
    const QCoreApplication *app = QCoreApplication::instance();
    const bool cached = app && QThread::currentThread() == app->thread();
    const QString key = cacheKey(name, color, size, devicePixelRatio);
    QPixmap result;
    if (cached && QPixmapCache::find(key, &result))
        return result;
    QImage drawing = cached ? takePrepared(key) : QImage();
    if (drawing.isNull())
        drawing = draw(name, color, size, devicePixelRatio);
    result = QPixmap::fromImage(std::move(drawing));
    if (cached && !result.isNull())
        QPixmapCache::insert(key, result);
    return result;
}

void SymbolIcons::prepare(const QList<Request> &requests)
{
    initSymbolResources(); // registers the resources on this thread, before the worker reads them
    QThreadPool::globalInstance()->start([requests] {
        for (const Request &request : requests) {
            const QString key = cacheKey(request.name, request.color, request.size, request.devicePixelRatio);
            QImage drawing = draw(request.name, request.color, request.size, request.devicePixelRatio);
            if (drawing.isNull())
                continue;
            QMutexLocker locker(&preparedLock);
            prepared().insert(key, std::move(drawing));
        }
    });
}

// QImage, not QPixmap: drawn on the window's thread or a worker alike.
QImage SymbolIcons::draw(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QFile file(resourcePath(name));
    if (size <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray drawing = file.readAll();
    const QByteArray tint = Color::hexString(color).toLatin1();
    QImage result(QSize(size, size) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!hasWhiteMarks(drawing)) {
        painter.setOpacity(color.alphaF());
        render(QByteArray(drawing).replace("currentColor", tint), painter, size);
        painter.end();
        return result;
    }
    // White marks on a filled shape are cut out of it, so that they read in
    // any tint: a white mark on a disc tinted white would vanish.
    render(withWhiteAs(drawing, "none").replace("currentColor", tint), painter, size);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    QByteArray marks = withWhiteAs(drawing, "#000000");
    marks.replace("currentColor", "none");
    render(marks, painter, size);
    painter.end();
    if (color.alphaF() < 1.0) {
        QImage faded(result.size(), QImage::Format_ARGB32_Premultiplied);
        faded.setDevicePixelRatio(devicePixelRatio);
        faded.fill(Qt::transparent);
        QPainter fader(&faded);
        fader.setOpacity(color.alphaF());
        fader.drawImage(0, 0, result);
        fader.end();
        return faded;
    }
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
