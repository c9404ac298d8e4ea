// Cost of an idle pass of the laptop file mirror: a 20,000-file project that
// has been mirrored once, walked again with nothing changed on either side,
// against a plain recursive listing of the same tree in the same run. The
// laptop is a small companion on loopback that lists the same 20,000 files
// and accepts every write.
//
//   build/bench/vantle_remote_sync_bench [files]

#include "core/ProjectRoot.h"
#include "core/ProjectStore.h"
#include "core/RelaySession.h"
#include "core/SecretStore.h"
#include "platform/UserDefaults.h"
#include "remote/RemoteSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Answers "list" with every file at an old date and anything else with
// {"ok": true}; one request per connection.
class BenchCompanion : public QObject
{
public:
    explicit BenchCompanion(QByteArray listing)
        : m_listing(std::move(listing))
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QString url() const { return u"http://127.0.0.1:"_qs + QString::number(m_server.serverPort()); }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer->left(headEnd).toLower();
            const qsizetype lengthAt = head.indexOf("content-length:");
            const qsizetype length
                = lengthAt < 0 ? 0 : head.mid(lengthAt + 15, head.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            const bool list = head.startsWith("post /list");
            const QByteArray body = list ? m_listing : QByteArrayLiteral("{\"ok\":true}");
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer m_server;
    QByteArray m_listing;
};

double plainListingMs(const QString &root)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype count = 0;
    QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    Q_UNUSED(count);
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;

    QTemporaryDir project;
    QJsonObject times;
    for (int i = 0; i < files; ++i) {
        const QString relative = u"dir%1/sub%2/file%3.txt"_qs.arg(i / 1000).arg((i / 50) % 20).arg(i);
        QDir().mkpath(project.filePath(relative.section(u'/', 0, -2)));
        QFile file(project.filePath(relative));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("line\n");
        times.insert(relative, 1000.0);
    }
    ProjectStore::shared().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    BenchCompanion companion(QJsonDocument(QJsonObject{{u"mtimes"_qs, times}}).toJson(QJsonDocument::Compact));
    if (!companion.listen())
        return 1;
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), companion.url());
    if (!writeSecret(u"bench-token"_qs, QString::fromLatin1(RelayKeys::RemoteToken))) {
        std::fprintf(stderr, "the secret store took no token\n");
        return 1;
    }

    RemoteSync mirror;
    mirror.setInterval(std::chrono::milliseconds(0));
    QList<qint64> ends;
    QElapsedTimer clock;
    clock.start();
    const int idlePasses = 5;
    QObject::connect(&mirror, &RemoteSync::passEnded, &app, [&] {
        ends.append(clock.nsecsElapsed());
        if (ends.size() == idlePasses + 1)
            app.quit();
    });
    mirror.start();
    app.exec();
    mirror.stop();
    disconnectRemote();

    // Passes follow each other without rest: the time between two ends is one idle pass.
    QList<double> idle;
    for (int i = 1; i < ends.size(); ++i)
        idle.append(double(ends.at(i) - ends.at(i - 1)) / 1e6);
    std::sort(idle.begin(), idle.end());
    QList<double> plain;
    for (int i = 0; i < idlePasses; ++i)
        plain.append(plainListingMs(project.path()));
    std::sort(plain.begin(), plain.end());
    const double idleMedian = idle.at(idle.size() / 2);
    const double plainMedian = plain.at(plain.size() / 2);
    std::printf("files: %d\nfirst pass (sends every file): %.0f ms\n", files, double(ends.first()) / 1e6);
    std::printf("idle pass, median of %d: %.1f ms\nplain recursive listing, median of %d: %.1f ms\nratio: %.2f\n",
                int(idle.size()), idleMedian, int(plain.size()), plainMedian, idleMedian / plainMedian);
    return 0;
}
