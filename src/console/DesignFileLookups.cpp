/*
 * Ranks files by modification date and cuts an HTML page out of a model's reply. The sort and the
 * HTML listing share one comparison that gives undated files an early substitute date, while
 * modifiedSince tests validity itself and answers false for such files. Dates are read from disk
 * at the time of the call.
 */
#include "console/DesignFileLookups.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

QDateTime dateOrDistantPast(const QUrl &file)
{
    const QDateTime date = QFileInfo(file.toLocalFile()).lastModified();
    // The substitute keeps both sides of a comparison valid, so a missing file sorts after the
    // dated ones.
    return date.isValid() ? date : QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::min() / 2);
}

} // namespace

namespace DesignFileLookups {

bool modifiedLaterThan(const QUrl &a, const QUrl &b)
{
    return dateOrDistantPast(a) > dateOrDistantPast(b);
}

void sortByModificationDate(QList<QUrl> &files)
{
    std::stable_sort(files.begin(), files.end(), modifiedLaterThan);
}

bool modifiedSince(const QUrl &file, const QDateTime &since)
{
    // The file system stamps dates from a coarse clock that runs up to a
    // scheduler tick behind the one `since` was read from: a file written
    // just after `since` can carry an earlier date.
    constexpr qint64 CoarseClockSlackMs = 50;
    const QDateTime date = QFileInfo(file.toLocalFile()).lastModified();
    return date.isValid() && date > since.addMSecs(-CoarseClockSlackMs);
}

QList<QUrl> recentHTMLFiles(const QString &folder)
{
    QList<QUrl> pages;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString suffix = entry.suffix().toLower();
        if (suffix == u"html" || suffix == u"htm")
            pages.append(QUrl::fromLocalFile(entry.absoluteFilePath()));
    }
    // Entries arrive ordered by name and the sort is stable, so pages of equal date stay in name
    // order.
    sortByModificationDate(pages);
    return pages;
}

std::optional<QString> extractHTMLDocument(const QString &reply)
{
    qsizetype start = reply.indexOf(u"<!doctype", 0, Qt::CaseInsensitive);
    if (start < 0)
        start = reply.indexOf(u"<html", 0, Qt::CaseInsensitive);
    if (start < 0)
        return std::nullopt;
    QString document = reply.mid(start);
    const QString closing = QStringLiteral("</html>");
    // Without a closing tag the text runs to the reply's end, so a cut-off page is still returned.
    const qsizetype end = document.indexOf(closing, 0, Qt::CaseInsensitive);
    if (end >= 0)
        document.truncate(end + closing.size());
    document.remove(QStringLiteral("<|im_end|>"));
    document.remove(QStringLiteral("```"));
    return document.trimmed();
}

} // namespace DesignFileLookups
