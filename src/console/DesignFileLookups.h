#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// File questions of the `ui` commands: which file changed last, the
// project's HTML pages, and the page inside a model's reply. Any thread;
// nothing here fails (an unreadable date counts as the distant past).
namespace DesignFileLookups {

// True when a's content-modification date is later than b's.
bool modifiedLaterThan(const QUrl &a, const QUrl &b);
// Newest first; files of equal date keep their order.
void sortByModificationDate(QList<QUrl> &files);
// True when the file's modification date is later than `since` (less the
// file clock's lag).
bool modifiedSince(const QUrl &file, const QDateTime &since);

// The ".html" and ".htm" files (any letter case) directly in `folder`,
// newest first.
QList<QUrl> recentHTMLFiles(const QString &folder);

// The HTML document of a reply: from "<!doctype" (else "<html", any case)
// through the first "</html>", with "<|im_end|>" and code fences removed,
// trimmed; none when the reply holds neither opening.
std::optional<QString> extractHTMLDocument(const QString &reply);

} // namespace DesignFileLookups
