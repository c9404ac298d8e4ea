#include "app/InstanceChannel.h"
#include "app/QuitSignals.h"
#include "app/VantleAgentApp.h"
#include "core/AppLog.h"
#include "platform/SerialQueue.h"
#include "runtime/PythonBridge.h"
#include "chrome/SymbolIcons.h"
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

int main(int argc, char *argv[])
{
    WebSchemes::registerSchemes(); // before the application object
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Web views paint into the window's backing store, so a key repaints
    // only what it changed, also without a graphics card.
    WebViewSurface::drawInBackingStore();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantle Agent"));
    QApplication::setOrganizationName(QStringLiteral("Quorin"));
    QApplication::setDesktopFileName(QStringLiteral("vantle-agent"));
    QApplication::setWindowIcon(SymbolIcons::appLogo());

    // The desktop hands "vantleagent:" links and notebook files over as
    // arguments (see the .desktop file). With a copy already running they go
    // to it and this one ends before it touches any store.
    const QStringList urls = InstanceChannel::argumentsAsURLs(QCoreApplication::arguments().mid(1));
    if (InstanceChannel::forwardToRunningInstance(urls))
        return 0;

    // A desktop logout or a closed terminal quits as the menu does: the next
    // start finds no crash.
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, [](int signal) {
        appLog(QStringLiteral("Quitting on signal %1.").arg(signal));
        QCoreApplication::quit();
    });

    // The one client of the agent runtime: made before the application
    // object and its window, which use it, and gone after them.
    PythonBridge bridge;
    VantleAgentApp vantle(bridge);
    InstanceChannel channel;
    QObject::connect(&channel, &InstanceChannel::urlsReceived, &vantle, &VantleAgentApp::openForwardedURLs);
    if (!channel.listen())
        appLog(QStringLiteral("Another copy holds %1; links given to later starts open there.")
                   .arg(InstanceChannel::socketPath()));
    vantle.showMainWindow();
    for (const QString &url : urls)
        vantle.openURL(QUrl(url, QUrl::StrictMode));

    // For smoke tests: quit by itself after the given number of milliseconds.
    bool ok = false;
    const int quitAfter = qEnvironmentVariableIntValue("VANTLE_QUIT_AFTER_MS", &ok);
    if (ok && quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, [quitAfter] {
            // The start-up bench reads this line as the event loop's first turn.
            appLog(QStringLiteral("Quitting after VANTLE_QUIT_AFTER_MS=%1.").arg(quitAfter));
            QCoreApplication::quit();
        });
    const int code = app.exec();
    // The runtime and whatever it started end with the program.
    bridge.shutDown();
    // Calls still on the pool end now that the runtime is gone; they log as
    // they end, so they finish before the settings and the log go.
    PythonBridge::waitForPendingCalls(5000);
    appLogQueue().drain(); // the event loop has stopped: let pending log lines reach the file
    return code;
}
