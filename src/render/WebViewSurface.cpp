/*
 * Selects Qt Quick's software renderer for the process and reports whether it is the one selected.
 */
#include "render/WebViewSurface.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

void WebViewSurface::drawInBackingStore()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool WebViewSurface::drawsInBackingStore()
{
    return QQuickWindow::graphicsApi() == QSGRendererInterface::Software;
}
