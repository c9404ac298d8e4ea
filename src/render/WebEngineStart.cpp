#include "render/WebEngineStart.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSurfaceFormat>

QT_BEGIN_NAMESPACE
// Qt's own setter of the context QOpenGLContext::globalShareContext() gives.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
QT_END_NAMESPACE

namespace {
QOpenGLContext *putOffContext = nullptr;
bool made = false;

void deleteSharedContext()
{
    if (qt_gl_global_share_context() == putOffContext)
        qt_gl_set_global_share_context(nullptr);
    delete putOffContext;
    putOffContext = nullptr;
}
} // namespace

void WebEngineStart::putOffSharedContext()
{
    if (putOffContext || QCoreApplication::instance())
        return;
    // Made without a screen: there is none before the application object.
    putOffContext = new QOpenGLContext;
    qt_gl_set_global_share_context(putOffContext);
}

void WebEngineStart::ensureStarted()
{
    // One attempt: where OpenGL fails (offscreen, no display), it fails for every page alike.
    if (made || !putOffContext || qt_gl_global_share_context() != putOffContext)
        return;
    made = true;
    putOffContext->setScreen(QGuiApplication::primaryScreen());
    putOffContext->setFormat(QSurfaceFormat::defaultFormat());
    putOffContext->create();
    // Before the platform integration goes with the application object.
    qAddPostRoutine(deleteSharedContext);
}
