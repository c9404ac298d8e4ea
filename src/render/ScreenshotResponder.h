#pragma once

#include "render/WebSnapshotter.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Answers one screenshot request of the agent: renders the requested page of
// the project with a WebSnapshotter and writes ".vantle/shot_result.json":
// {id, error} on failure; {id, js_result} with a script; {id, png_path} and,
// when the page had any, {errors} without one. The PNG goes to
// ".vantle/screenshots/<id>.png".
//
// Names from the request stay inside the project: an id that is not a plain
// file name, or a page outside the project folder, is answered with an error
// and nothing is rendered. A PNG that cannot be written is an error too,
// never a path to a missing file.
class ScreenshotResponder : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString id;
        QString html = QStringLiteral("index.html"); // relative to the project root
        std::optional<QString> js;
        double width = 390;
        double height = 844;
    };

    static constexpr auto ResultFile = ".vantle/shot_result.json";
    static constexpr auto ScreenshotsFolder = ".vantle/screenshots";

    // `done` runs once, after the result file was written (or failed to be).
    ScreenshotResponder(const QString &projectRoot, Request request, std::function<void()> done, QObject *parent = nullptr);
    ScreenshotResponder(const QString &projectRoot, Request request, std::function<void()> done, WebSnapshotter::Timing timing,
                        QObject *parent = nullptr);

    // A plain file name: letters, digits, "_", "-" and inner "."; at most 128.
    static bool isSafeId(const QString &id);
    // The page's absolute path when it lies inside the project folder.
    static std::optional<QString> pageInside(const QString &projectRoot, const QString &relative);
    // The result object for a snapshot outcome; writes the PNG when there is one.
    static QJsonObject resultFor(const QString &projectRoot, const Request &request, const SnapshotResult &result);

private:
    void answer(const QJsonObject &result);

    QString m_projectRoot;
    Request m_request;
    std::function<void()> m_done;
    std::unique_ptr<WebSnapshotter> m_snapshotter;
};
