// Cost of an idle pass of the laptop file mirror: a 20,000-file project that
// has been mirrored once, walked again with nothing changed on either side,
// against an equal-work walk in the same run: the laptop's listing fetched
// and parsed, and the project walked with one stat per file, on a thread of
// its own. The laptop is a small companion on loopback, on a thread of its
// own, that lists the same 20,000 files and accepts every write.
//
//   build/bench/vantle_remote_sync_bench [files]

#include "config/AccountScope.h"
#include "config/RelaySession.h"
#include "platform/UserDefaults.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "remote/RemoteSync.h"
#include "secrets/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace {

// Answers "list" with every file at an old date and anything else with
// {"ok": true}; one request per connection.
class BenchCompanion : public QObject
{
public:
    explicit BenchCompanion(QByteArray listing)
        : m_listing(std::move(listing))
    {
        m_server.setParent(this); // moves to the companion's thread with it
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

// The equal-work walk: the listing fetched and parsed, then every project
// file stat'ed. Run on its own thread, like the companion.
double equalWorkMs(const QString &root, const QString &url, const QString &token)
{
    double elapsed = 0;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        QElapsedTimer timer;
        timer.start();
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(url + u"/list"_qs));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.post(request, QByteArrayLiteral("{\"subdir\":\".\"}"));
        QEventLoop wait;
        QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
        wait.exec();
        const QJsonObject listed = QJsonDocument::fromJson(reply->readAll()).object();
        delete reply;
        qsizetype stated = 0;
        QDirIterator it(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            struct stat status;
            if (::stat(QFile::encodeName(it.next()).constData(), &status) == 0)
                ++stated;
        }
        Q_UNUSED(listed);
        Q_UNUSED(stated);
        elapsed = double(timer.nsecsElapsed()) / 1e6;
    }));
    worker->start();
    worker->wait();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    SecretStore::installKeychains(); // as the application object does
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
    AccountScope projectScope;
    ProjectStore projectStore(projectScope, UserDefaults::standard());
    projectStore.setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
    // The companion answers on a thread of its own, as a laptop would apart
    // from the mirror.
    QThread companionThread;
    companionThread.start();
    auto *companion = new BenchCompanion(QJsonDocument(QJsonObject{{u"mtimes"_qs, times}}).toJson(QJsonDocument::Compact));
    companion->moveToThread(&companionThread);
    bool listening = false;
    QMetaObject::invokeMethod(companion, [&] { listening = companion->listen(); }, Qt::BlockingQueuedConnection);
    if (!listening)
        return 1;
    const QString url = companion->url();
    UserDefaults::standard().setValue(QString::fromLatin1(RelayKeys::RemoteUrl), url);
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
        plain.append(equalWorkMs(project.path(), url, u"bench-token"_qs));
    QMetaObject::invokeMethod(companion, &QObject::deleteLater);
    companionThread.quit();
    companionThread.wait();
    std::sort(plain.begin(), plain.end());
    const double idleMedian = idle.at(idle.size() / 2);
    const double plainMedian = plain.at(plain.size() / 2);
    std::printf("files: %d\nfirst pass (sends every file): %.0f ms\n", files, double(ends.first()) / 1e6);
    std::printf("idle pass, median of %d: %.1f ms\nlisting fetch and a stat per file, median of %d: %.1f ms\nratio: %.2f\n",
                int(idle.size()), idleMedian, int(plain.size()), plainMedian, idleMedian / plainMedian);
    return 0;
}
