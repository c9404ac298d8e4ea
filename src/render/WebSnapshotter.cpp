/*
 * Loads a page into an off-screen view and turns it into one result, a script's JSON or a PNG. The
 * constructor starts the load and the time-out; a good load leads through onLoadFinished and a
 * settling delay to evaluateAfterLoad, which runs the script or reads the collected errors and
 * goes on to takeSnapshot. Success, load failure and time-out alike end in finish, where m_done
 * lets the first outcome win. Since teardown clears the view and page pointers, the delayed steps
 * check them or m_done before going on.
 */
#include "render/WebSnapshotter.h"

#include "core/AppLog.h"
#include "platform/AppPaths.h"
#include "render/WebPage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {
// Runs before the page's own scripts: collects error events and
// console.error messages, at most 25 of at most 500 characters each.
const char *const ErrorCollector = R"JS(
(function () {
  window.__vantleErrors = [];
  window.__vantlePush = function (message) {
    if (window.__vantleErrors.length < 25) window.__vantleErrors.push(String(message).slice(0, 500));
  };
  window.addEventListener('error', function (event) { window.__vantlePush(event.message || event); });
  var original = console.error;
  console.error = function () {
    var parts = [];
    for (var i = 0; i < arguments.length; i++) parts.push(String(arguments[i]));
    window.__vantlePush(parts.join(' '));
    return original.apply(console, arguments);
  };
})();
)JS";

// An image that no frame has been drawn into yet.
bool looksUnpainted(const QImage &image)
{
    // A null image counts as unpainted, so takeSnapshot retries it before reporting a failure.
    if (image.isNull())
        return true;
    const QRgb first = image.pixel(0, 0);
    // Only a fully transparent corner can mean that no frame came; an opaque blank page passes as
    // painted here.
    if (qAlpha(first) != 0)
        return false;
    // Sampling every seventh pixel both ways keeps retries cheap: 800 by 600 takes at most 115 *
    // 86 = 9890 reads instead of 480000.
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            if (image.pixel(x, y) != first)
                return false;
        }
    }
    return true;
}

QString loadingDomainName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    const QMetaEnum meta = QMetaEnum::fromType<QWebEngineLoadingInfo::ErrorDomain>();
    // Gives null for a value the enum has no key for, hence the fallback name.
    const char *name = meta.valueToKey(domain);
    return name ? QString::fromLatin1(name) : QStringLiteral("WebEngine");
}
} // namespace

WebSnapshotter::WebSnapshotter(const QUrl &file, const QUrl &readAccessFolder, std::optional<QString> script,
                               double width, double height, Completion completion, QObject *parent)
    : WebSnapshotter(file, readAccessFolder, std::move(script), width, height, std::move(completion), Timing{}, parent)
{
}

WebSnapshotter::WebSnapshotter(const QUrl &file, const QUrl &readAccessFolder, std::optional<QString> script,
                               double width, double height, Completion completion, Timing timing, QObject *parent)
    : QObject(parent)
    , m_completion(std::move(completion))
    , m_script(std::move(script))
    , m_timing(timing)
{
    // Stopped by finish: once the completion has run, nothing is left to fire.
    m_timeout = new QTimer(this);
    m_timeout->setObjectName(QStringLiteral("renderTimeout"));
    m_timeout->setSingleShot(true);
    connect(m_timeout, &QTimer::timeout, this, [this] {
        finish(
            SnapshotResult::failure({QString::fromLatin1(ErrorDomain), TimedOut, QStringLiteral("render timed out")}));
    });

    // Has no parent, so teardown must dispose of it; the page is the view's child and goes with
    // it.
    m_view = new QWebEngineView;
    m_view->setObjectName(QStringLiteral("webSnapshotterView"));
    m_page = new WebPage(m_view);
    // Has to be added before the load, as a start script only reaches documents created after it.
    m_page->addDocumentStartScript(QStringLiteral("vantle-error-collector"), QString::fromLatin1(ErrorCollector));
    m_page->setReadAccessFolder(readAccessFolder.toLocalFile());
    // Like the agent's pages in any browser: local files, plus whatever they link from the web.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    // Reverses the default that the WebPage constructor sets.
    m_page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    m_view->setPage(m_page);
    // Shown, so that it paints, but never put on screen.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->resize(qRound(width), qRound(height));
    m_view->show();

    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            finish(SnapshotResult::failure(
                SnapshotError{loadingDomainName(info.errorDomain()), info.errorCode(), info.errorString()}));
    });
    connect(m_page, &QWebEnginePage::loadFinished, this, &WebSnapshotter::onLoadFinished);

    // Comes before the load, so that the files are in place when the page asks for them.
    installVendorScripts(readAccessFolder.toLocalFile());
    m_page->load(file);
    m_timeout->start(m_timing.timeoutMs);
}

WebSnapshotter::~WebSnapshotter()
{
    // Does nothing after finish; when the object is deleted earlier, it drops the view and the
    // completion is never called.
    teardown();
}

void WebSnapshotter::onLoadFinished(bool ok)
{
    if (m_done)
        return;
    if (!ok) {
        // The failure with its real error arrives through loadingChanged,
        // which the engine signals after this; this only covers its absence.
        QTimer::singleShot(0, this, [this] {
            // If loadingChanged has reported by now, m_done makes this call return without effect.
            finish(SnapshotResult::failure(
                SnapshotError{QStringLiteral("WebEngine"), -1, QStringLiteral("The page could not be loaded.")}));
        });
        return;
    }
    // The wait counts against the time-out: with the defaults, a load ending at 14.5 s is cut off
    // at 15 s, before its 0.6 s are over.
    QTimer::singleShot(m_timing.settleMs, this, &WebSnapshotter::evaluateAfterLoad);
}

QString WebSnapshotter::scriptWrapper(const QString &script)
{
    // JSON does the quoting: the script say("hi") becomes ["say(\"hi\")"], and without the
    // brackets that is a string literal eval can take.
    QString literal = QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact));
    literal = literal.size() >= 2 ? literal.mid(1, literal.size() - 2) : QStringLiteral("\"\"");
    // The script 1 + 1 gives {"ok":true,"value":"2","errors":[]}; one that throws gives ok false
    // and the error text, still as a string.
    return QStringLiteral("(function () { var out = {};"
                          " try { out.ok = true; out.value = String(eval(%1)); }"
                          " catch (e) { out.ok = false; delete out.value; out.error = String(e); }"
                          " out.errors = window.__vantleErrors || [];"
                          " return JSON.stringify(out); })()")
        .arg(literal);
}

QStringList WebSnapshotter::parseErrors(const QVariant &json)
{
    if (json.typeId() != QMetaType::QString)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toString().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    QStringList errors;
    for (const QJsonValue &value : document.array()) {
        // One wrong element drops the whole list: ["a", 3] gives an empty list, not "a".
        if (!value.isString())
            return {};
        errors.append(value.toString());
    }
    return errors;
}

void WebSnapshotter::evaluateAfterLoad()
{
    if (m_done || !m_page)
        return;
    // The page may answer after this object is gone; the guarded pointer is then null.
    QPointer<WebSnapshotter> self(this);
    if (m_script) {
        m_page->runJavaScript(scriptWrapper(*m_script), [self](const QVariant &result) {
            if (!self)
                return;
            // A script that threw also arrives as a string and so counts as success here. The
            // error list stays empty because the payload carries its own.
            if (result.typeId() == QMetaType::QString)
                self->finish(SnapshotResult::success(result.toString().toUtf8(), {}));
            else
                self->finish(SnapshotResult::failure(
                    {QString::fromLatin1(ErrorDomain), ScriptFailed, QStringLiteral("js evaluation failed")}));
        });
        return;
    }
    m_page->runJavaScript(QStringLiteral("JSON.stringify(window.__vantleErrors || [])"),
                          [self](const QVariant &result) {
                              if (!self)
                                  return;
                              // Kept in a member, as the snapshot may need several timer turns.
                              self->m_pageErrors = parseErrors(result);
                              self->takeSnapshot(0);
                          });
}

void WebSnapshotter::takeSnapshot(int attempt)
{
    if (m_done || !m_view)
        return;
    // A finished load does not mean a frame was drawn: try again briefly.
    const QImage image = m_view->grab(QRect(QPoint(0, 0), m_view->size())).toImage();
    // Allows 40 retries 25 ms apart, about a second; the 41st image is used even if it still looks
    // unpainted.
    if (looksUnpainted(image) && attempt < 40) {
        QTimer::singleShot(25, this, [this, attempt] { takeSnapshot(attempt + 1); });
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        finish(SnapshotResult::failure(
            {QString::fromLatin1(ErrorDomain), SnapshotFailed, QStringLiteral("snapshot failed")}));
        return;
    }
    finish(SnapshotResult::success(png, m_pageErrors));
}

void WebSnapshotter::finish(const SnapshotResult &result)
{
    if (m_done)
        return;
    // Set before the teardown and the completion, so that a call arriving during either returns at
    // once.
    m_done = true;
    m_timeout->stop();
    teardown();
    if (m_completion) {
        // The completion may delete this object: nothing runs after it.
        auto completion = std::move(m_completion);
        // Called through the local, since deleting this object would otherwise destroy the
        // function while it runs.
        completion(result);
    }
}

void WebSnapshotter::teardown()
{
    // Makes a second call harmless: finish tears down first, the destructor again later.
    if (!m_view)
        return;
    // Late signals of the page can no longer reach this object.
    disconnect(m_page, nullptr, this, nullptr);
    m_view->hide();
    // Deferred because finish can run inside one of the page's own signals or callbacks, where
    // deleting the page at once would pull it from under its caller.
    m_view->deleteLater();
    m_view = nullptr;
    m_page = nullptr;
}

QStringList WebSnapshotter::vendorScriptNames()
{
    return {QStringLiteral("react.production.min.js"), QStringLiteral("react-dom.production.min.js"),
            QStringLiteral("babel.min.js")};
}

void WebSnapshotter::installVendorScripts(const QString &folder)
{
    installVendorScripts(folder, AppPaths::resourcesDir(), QStringLiteral("/usr/share/nodejs"));
}

void WebSnapshotter::installVendorScripts(const QString &folder, const QString &resourcesFolder,
                                          const QString &systemFolder)
{
    // Babel has no entry, so its lookup yields an empty path, which names no file, and the loop
    // skips it.
    static const QHash<QString, QString> systemPaths{
        {QStringLiteral("react.production.min.js"), QStringLiteral("react/umd/react.production.min.js")},
        {QStringLiteral("react-dom.production.min.js"), QStringLiteral("react-dom/umd/react-dom.production.min.js")},
    };
    // An empty path would mean the current directory, and vendor would be created there.
    if (folder.isEmpty())
        return;
    const QString vendor = QDir(folder).filePath(QStringLiteral("vendor"));
    // A link planted in place of the folder must not send copies elsewhere.
    if (QFileInfo(vendor).isSymLink())
        return;
    QDir().mkpath(vendor);
    const QDir resources(resourcesFolder);
    for (const QString &name : vendorScriptNames()) {
        QString source = resources.filePath(QStringLiteral("WebVendor/") + name);
        if (!QFileInfo(source).isFile())
            source = resources.filePath(name);
        if (!QFileInfo(source).isFile() && !systemFolder.isEmpty())
            source = QDir(systemFolder).filePath(systemPaths.value(name));
        if (!QFileInfo(source).isFile())
            continue;
        const QString target = QDir(vendor).filePath(name);
        const QFileInfo sourceInfo(source);
        const QFileInfo targetInfo(target);
        // Same size counts as the same build; contents are not compared.
        if (targetInfo.isFile() && sourceInfo.size() == targetInfo.size())
            continue;
        // QFile::copy does not overwrite, so an outdated copy has to go first.
        QFile::remove(target);
        if (!QFile::copy(source, target))
            appLog(QStringLiteral("🟠 WebSnapshotter: could not copy ") + name);
    }
}
