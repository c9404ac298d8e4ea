#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QTimer;
class QWebEngineView;
class WebPage;

// An error as callers show it or pass it on to the agent.
struct SnapshotError
{
    QString domain;
    int code = 0;
    QString description;
};

// What a snapshot gives: a PNG (no script) or the script result object's
// JSON text (with a script), and the page's errors; or one error.
struct SnapshotResult
{
    bool ok = false;
    QByteArray payload;
    QStringList errors;
    SnapshotError error;

    static SnapshotResult success(QByteArray payload, QStringList errors)
    {
        return {true, std::move(payload), std::move(errors), {}};
    }
    static SnapshotResult failure(SnapshotError error) { return {false, {}, {}, std::move(error)}; }
};

// Renders one local HTML file in a window that is shown but never visible,
// at the requested viewport size. 0.6 s after the page has loaded it either
// runs the caller's script and returns its result object, or takes a PNG of
// the viewport; both report the script errors and console.error messages the
// page produced. The completion runs exactly once, unless the snapshotter is
// deleted first; the work starts in the constructor. After the completion the
// time-out ("renderTimeout") is stopped and the window ("webSnapshotterView")
// goes at the next turn of the event loop.
class WebSnapshotter : public QObject
{
    Q_OBJECT

public:
    static constexpr auto ErrorDomain = "WebSnapshotter";
    static constexpr int TimedOut = 1;
    static constexpr int SnapshotFailed = 2;
    static constexpr int ScriptFailed = 3;
    static constexpr int MaxErrors = 25;
    static constexpr int MaxErrorLength = 500;

    struct Timing
    {
        int timeoutMs = 15000;
        int settleMs = 600;
    };

    using Completion = std::function<void(const SnapshotResult &)>;

    WebSnapshotter(const QUrl &file, const QUrl &readAccessFolder, std::optional<QString> script, double width,
                   double height, Completion completion, QObject *parent = nullptr);
    WebSnapshotter(const QUrl &file, const QUrl &readAccessFolder, std::optional<QString> script, double width,
                   double height, Completion completion, Timing timing, QObject *parent = nullptr);
    ~WebSnapshotter() override;

    bool isDone() const { return m_done; }

    // Places the bundled JavaScript libraries in `folder`/vendor, so pages can
    // load them by a relative path without the network. Reports nothing.
    // Looks in the resources' WebVendor folder, then the resources' top level,
    // then (React and ReactDOM only) where Debian's node-react and
    // node-react-dom packages put them. Babel comes from the resources alone:
    // scripts/fetch-web-vendor.sh places a browser build there.
    static void installVendorScripts(const QString &folder);
    static void installVendorScripts(const QString &folder, const QString &resourcesFolder,
                                     const QString &systemFolder = {});
    static QStringList vendorScriptNames();

    // The page script that runs `script` and returns the result object's JSON.
    static QString scriptWrapper(const QString &script);
    // The error list from the collector's JSON text; empty unless an array of strings.
    static QStringList parseErrors(const QVariant &json);

private:
    void onLoadFinished(bool ok);
    void evaluateAfterLoad();
    void takeSnapshot(int attempt);
    void finish(const SnapshotResult &result);
    void teardown();

    Completion m_completion;
    std::optional<QString> m_script;
    Timing m_timing;
    bool m_done = false;
    QWebEngineView *m_view = nullptr;
    WebPage *m_page = nullptr;
    QTimer *m_timeout = nullptr;
    QStringList m_pageErrors;
};
