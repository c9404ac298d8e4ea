/*
 * Locates the Xcode project under the current root, loads its icon and runs a Python script that
 * replaces that icon. A refresh searches on a worker and brings name, folder and image back
 * together, and a run needs the folder that such a refresh found. The run then passes from the
 * generated script through a coroutine to a reload of the icon, and ends with runFinished. The
 * busy flag admits one script at a time, while two counters decide which refresh may change the
 * model.
 */
#include "projects/AssetsModel.h"

#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "devices/XcodeProject.h"
#include "images/HeifPicture.h"
#include "project/ProjectRoot.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

const QStringList AssetsModel::Suggestions{
    QStringLiteral("a friendly robot mascot"), QStringLiteral("a green dollar coin"),
    QStringLiteral("a rocket launching"),      QStringLiteral("a checklist on a clipboard"),
    QStringLiteral("a speech bubble"),         QStringLiteral("a mountain at sunrise")};

AssetsModel::AssetsModel(PythonBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_bridge(bridge)
{
}

void AssetsModel::setPrompt(const QString &prompt)
{
    if (assignIfChanged(m_prompt, prompt))
        emit promptChanged();
}

void AssetsModel::setBusy(bool busy)
{
    if (assignIfChanged(m_busy, busy))
        emit busyChanged();
}

void AssetsModel::setStatus(const QString &status)
{
    if (assignIfChanged(m_status, status))
        emit statusChanged();
}

// Emits without comparing, unlike the setters above, so listeners hear of each reload even if the
// picture is the same.
void AssetsModel::setIcon(const QImage &icon)
{
    m_iconImage = icon;
    emit iconChanged();
}

// MARK: Finding the app

std::optional<QString> AssetsModel::iconPath() const
{
    return m_appDir ? iconPathIn(*m_appDir) : std::nullopt;
}

// Walks the tree, hidden entries included, and stops at the first match; with several icon sets,
// the directory order decides. Links to folders are not followed. For "/p/Shop" a hit may be
// "/p/Shop/Shop/Assets.xcassets/AppIcon.appiconset/AppIcon.png".
std::optional<QString> AssetsModel::iconPathIn(const QString &appDir)
{
    const QDir base(appDir);
    QDirIterator walk(appDir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString relative = base.relativeFilePath(walk.next());
        if (relative.endsWith(QLatin1String(IconSuffix)))
            return appDir + QLatin1Char('/') + relative;
    }
    return std::nullopt;
}

// Static and fed by value, so a worker can run it without touching the model. A missing app or
// icon gives a null image.
QImage AssetsModel::loadIcon(const std::optional<QString> &appDir)
{
    const std::optional<QString> path = appDir ? iconPathIn(*appDir) : std::nullopt;
    if (!path)
        return {};
    // A project's file: a FIFO or device under the icon's name is never waited on.
    return HeifPicture::readFile(*path);
}

AssetsModel::Found AssetsModel::findApp(const QString &root)
{
    const std::optional<XcodeContainer> container = findXcodeProject(root);
    // The empty result is still applied by refresh(), which clears an app found earlier.
    if (!container)
        return {};
    const QFileInfo project(container->path);
    Found found;
    found.appDir = project.path();
    // For "/p/ios/Shop.v2.xcodeproj" the folder is "/p/ios" and the name "Shop.v2"; only the last
    // suffix is dropped.
    found.appName = project.completeBaseName();
    found.icon = loadIcon(found.appDir);
    return found;
}

void AssetsModel::refresh()
{
    // If refresh 2 starts before refresh 1 is back, result 1 no longer matches the counter and is
    // dropped. refreshing() stays true until result 2 is applied.
    const quint64 started = ++m_refreshesStarted;
    const QString root = currentProjectRootPath();
    // Passing this as context runs the continuation on the model's thread and drops it if the
    // model is destroyed first.
    QtConcurrent::run(&AssetsModel::findApp, root).then(this, [this, started](Found found) {
        // Only the latest refresh counts.
        if (started != m_refreshesStarted)
            return;
        m_refreshesApplied = started;
        m_appName = found.appName;
        m_appDir = found.appDir;
        m_iconImage = found.icon;
        // Both signals wait until all three fields are set, so a listener never sees a new name
        // with an old icon.
        emit appChanged();
        emit iconChanged();
    });
}

// MARK: Runs

bool AssetsModel::canGenerate() const
{
    return !m_busy && !TextBlanks::trimmed(m_prompt).isEmpty();
}

void AssetsModel::generate()
{
    const QString description = m_prompt.trimmed();
    if (!description.isEmpty())
        run(description, std::nullopt);
}

void AssetsModel::run(const std::optional<QString> &prompt, const std::optional<QString> &image)
{
    if (!m_appDir || m_busy || (!prompt && !image))
        return;
    const QString root = currentProjectRootPath();
    QString app = m_appName;
    // The tool gets the folder relative to the root: root "/p/Shop" and folder "/p/Shop/ios" give
    // "ios", and a folder equal to the root gives an empty string. A folder elsewhere leaves the
    // app name in place.
    if (m_appDir->startsWith(root)) {
        app = m_appDir->mid(root.size());
        while (app.startsWith(QLatin1Char('/')))
            app.remove(0, 1);
        while (app.endsWith(QLatin1Char('/')))
            app.chop(1);
    }
    // Set before the coroutine starts, so a second call to run() is turned away from here on.
    setBusy(true);
    setStatus(QString::fromUtf8(image && !prompt ? SettingIcon : GeneratingIcon));
    finishRun(makeAppIconScript(root, app, prompt, image));
}

QCoro::Task<> AssetsModel::finishRun(QString code)
{
    // The model may be deleted while the script runs, so no member is touched after the wait until
    // this pointer is checked.
    QPointer<AssetsModel> self(this);
    QCoro::Task<QString> call = runPythonAsync(m_bridge, std::move(code));
    const QString printed = co_await call;
    if (!self)
        co_return;
    // Busy ends before the icon is reloaded. Code that needs the new picture must wait for
    // runFinished, not for busyChanged.
    setBusy(false);
    setStatus(printed.trimmed());
    QtConcurrent::run(&AssetsModel::loadIcon, m_appDir).then(this, [this](QImage icon) {
        setIcon(icon);
        emit runFinished();
    });
}

// Texts travel as base64 and are decoded inside Python, so quotes, line breaks or other scripts in
// a prompt or path cannot break the source. A prompt wins over an image when both are given, and
// the printed result becomes the status line.
QString AssetsModel::makeAppIconScript(const QString &root, const QString &app, const std::optional<QString> &prompt,
                                       const std::optional<QString> &image)
{
    QString code = QStringLiteral("import agent, base64\n"
                                  "def d(s): return base64.b64decode(s).decode()\n"
                                  "_t = agent.Tools(d(%1))\n"
                                  "print(_t.make_app_icon(app=d(%2), ")
                       .arg(PythonLiteral::base64(root), PythonLiteral::base64(app));
    if (prompt)
        code += QStringLiteral("prompt=d(%1)").arg(PythonLiteral::base64(*prompt));
    else
        code += QStringLiteral("image=d(%1)").arg(PythonLiteral::base64(image.value_or(QString())));
    return code + QStringLiteral("))");
}
