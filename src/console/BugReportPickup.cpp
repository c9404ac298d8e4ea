/*
 * Turns a JSON request file in the project into a draft, and the draft into a reply effect. The
 * checks go from cheap to costly: path and kind of file, age, limited read, then the shape of the
 * JSON. Failing one of them returns nothing and leaves the file where it is.
 */
#include "console/BugReportPickup.h"

#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

std::optional<BugReportDraft> BugReportPickup::take(const QString &projectRoot, const QDateTime &runStart)
{
    const ProjectFiles files(projectRoot);
    const QString relative = QString::fromLatin1(RequestFile);
    const QString path = files.absolutePath(relative);
    const QFileInfo info(path);
    if (path.isEmpty() || info.isSymLink() || !info.isFile())
        return std::nullopt;
    // Whole seconds, as file clocks are coarser than the run's start time.
    if (runStart.isValid() && info.lastModified().toSecsSinceEpoch() < runStart.toSecsSinceEpoch())
        return std::nullopt;
    const auto bytes = ProjectFiles::readRegularFile(path, MaxBytes);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    const QJsonValue title = document.object().value(QStringLiteral("title"));
    const QJsonValue body = document.object().value(QStringLiteral("body"));
    // Bytes that do not parse give a null document, whose object is empty; title and body are then
    // undefined, so broken JSON and missing fields end in this one test.
    if (!document.isObject() || !title.isString() || !body.isString())
        return std::nullopt;
    // Removed before it is handed over, so each draft opens the sheet once.
    files.remove(relative);
    return BugReportDraft{QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), title.toString(),
                          body.toString()};
}

ConsoleReply BugReportPickup::pickUp(const QDateTime &runStart)
{
    ConsoleReply reply;
    if (const auto draft = take(currentProjectRootPath(), runStart))
        reply.effects.append(ConsoleEffects::ReviewBugReport{*draft});
    return reply;
}
