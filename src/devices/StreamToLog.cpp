/*
 * Runs xcrun through the runner, buffering each output piece on the worker and leaving the drain
 * to the application's thread.
 */
#include "devices/StreamToLog.h"

#include "devices/XcodeTools.h"

#include <QCoreApplication>

QCoro::Task<int> streamToLog(ToolRunner &runner, QStringList arguments, QPointer<QObject> owner,
                             std::shared_ptr<LineBuffer> pending, std::function<void()> drain,
                             std::shared_ptr<LineBuffer> collected)
{
    ToolRunner::PieceHandler onPiece = [pending, collected, owner, drain](const QString &piece) {
        if (collected)
            collected->append(piece);
        pending->append(piece);
        // Posted to the application object, not the owner, which may be gone when a piece arrives;
        // the owner is checked at delivery.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, drain] {
                if (owner)
                    drain();
            },
            Qt::QueuedConnection);
    };
    QCoro::Task<int> run = runner.stream(QString::fromLatin1(XcodeTools::Xcrun), arguments, onPiece);
    const int status = co_await run;
    if (owner)
        drain();
    co_return status;
}
