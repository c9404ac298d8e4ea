/*
 * Answers one screenshot request. The constructor checks the id and the page's path and hands the
 * page to a WebSnapshotter; the outcome becomes a JSON object, written to a result file in the
 * project, and then the done callback runs. Refusals take the same way out through answer(), from
 * the event loop and not from within the constructor. A picture goes to its own PNG file, with its
 * path in the JSON, while a request with js gets the script's result in the JSON itself.
 */
#include "render/ScreenshotResponder.h"

#include "core/AppLog.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>

namespace {
bool isLinkedFolder(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

// Writes into the project's side-channel folder without following a link
// planted in place of the folder.
std::optional<QString> writeAtomically(const QString &path, const QByteArray &bytes)
{
    const QString folder = QFileInfo(path).path();
    // Two levels are looked at: for root/a/b/x.png these are root/a/b and root/a. The test comes
    // before mkpath(), which would follow a link.
    if (isLinkedFolder(folder) || isLinkedFolder(QFileInfo(folder).path()))
        return QStringLiteral("refusing to write through a linked folder");
    if (!QDir().mkpath(folder))
        return QStringLiteral("could not create ") + folder;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // The result needs no check here: QSaveFile remembers a failed write and commit() then returns
    // false, leaving an earlier file as it was.
    file.write(bytes);
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}
} // namespace

ScreenshotResponder::ScreenshotResponder(const QString &projectRoot, Request request, std::function<void()> done, QObject *parent)
    : ScreenshotResponder(projectRoot, std::move(request), std::move(done), WebSnapshotter::Timing{}, parent)
{
}

ScreenshotResponder::ScreenshotResponder(const QString &projectRoot, Request request, std::function<void()> done,
                                         WebSnapshotter::Timing timing, QObject *parent)
    : QObject(parent)
    , m_projectRoot(projectRoot)
    , m_request(std::move(request))
    , m_done(std::move(done))
{
    if (!isSafeId(m_request.id)) {
        // Queued, so the caller has the finished object in hand before its done callback runs.
        QTimer::singleShot(0, this, [this] { answer({{QStringLiteral("id"), m_request.id}, {QStringLiteral("error"), QStringLiteral("invalid screenshot id")}}); });
        return;
    }
    const auto page = pageInside(m_projectRoot, m_request.html);
    if (!page) {
        QTimer::singleShot(0, this, [this] {
            answer({{QStringLiteral("id"), m_request.id}, {QStringLiteral("error"), QStringLiteral("page is outside the project folder")}});
        });
        return;
    }
    m_snapshotter = std::make_unique<WebSnapshotter>(
        QUrl::fromLocalFile(*page), QUrl::fromLocalFile(m_projectRoot), m_request.js, m_request.width, m_request.height,
        [this](const SnapshotResult &result) {
            // The PNG is written now, while `result` is valid; the queued call carries only the
            // finished JSON.
            const QJsonObject object = resultFor(m_projectRoot, m_request, result);
            // Let the snapshotter finish its own call before it goes.
            QTimer::singleShot(0, this, [this, object] {
                m_snapshotter.reset();
                answer(object);
            });
        },
        timing);
}

bool ScreenshotResponder::isSafeId(const QString &id)
{
    // The id becomes a file name. "page_1.v2" passes; ".page" fails here, "a/b" in the loop.
    if (id.isEmpty() || id.size() > 128 || id.startsWith(u'.'))
        return false;
    for (const QChar c : id) {
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-'
                          || c == u'.';
        if (!safe)
            return false;
    }
    // Single dots pass the loop, so "a..b" is refused only here.
    return !id.contains(QLatin1String(".."));
}

std::optional<QString> ScreenshotResponder::pageInside(const QString &projectRoot, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return std::nullopt;
    // canonicalFilePath() is empty for a path that does not exist, so a missing project folder
    // ends here.
    const QString root = QFileInfo(projectRoot).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    // With root /p, "a/../b.html" becomes /p/b.html and stays inside, while "../x.html" becomes
    // /x.html and fails the prefix test.
    const QString joined = QDir::cleanPath(root + u'/' + relative);
    // Where the page exists, its real path decides (a link may point out).
    const QString real = QFileInfo(joined).exists() ? QFileInfo(joined).canonicalFilePath() : joined;
    // The slash matters: without it /p2/x.html would count as inside /p.
    if (!real.startsWith(root + u'/'))
        return std::nullopt;
    return real;
}

QJsonObject ScreenshotResponder::resultFor(const QString &projectRoot, const Request &request, const SnapshotResult &result)
{
    QJsonObject object{{QStringLiteral("id"), request.id}};
    if (!result.ok) {
        object.insert(QStringLiteral("error"), result.error.description);
        return object;
    }
    if (request.js) {
        object.insert(QStringLiteral("js_result"), QString::fromUtf8(result.payload));
        return object;
    }
    const QString png = QDir(projectRoot).filePath(QLatin1String(ScreenshotsFolder) + u'/' + request.id + QStringLiteral(".png"));
    // A failed write returns before png_path is set, so an answer holds either a path or an error.
    if (const auto failure = writeAtomically(png, result.payload)) {
        appLog(QStringLiteral("🔴 ScreenshotResponder: PNG not written: ") + *failure);
        object.insert(QStringLiteral("error"), QStringLiteral("could not write the screenshot: ") + *failure);
        return object;
    }
    object.insert(QStringLiteral("png_path"), png);
    if (!result.errors.isEmpty())
        object.insert(QStringLiteral("errors"), QJsonArray::fromStringList(result.errors));
    return object;
}

void ScreenshotResponder::answer(const QJsonObject &result)
{
    const QString path = QDir(m_projectRoot).filePath(QLatin1String(ResultFile));
    // A failed write is only logged; the done callback still runs, so the caller is not left
    // waiting.
    if (const auto failure = writeAtomically(path, QJsonDocument(result).toJson(QJsonDocument::Compact)))
        appLog(QStringLiteral("🔴 ScreenshotResponder: result not written: ") + *failure);
    // Moved to a local, the callback stays alive even if it deletes this responder, so no member
    // may be used after the call.
    if (auto done = std::move(m_done))
        done();
}
