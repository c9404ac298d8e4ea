#include "workspace/TextFile.h"

#include "core/DisplayName.h"
#include "project/ProjectRoot.h"
#include "workspace/TextPieceCheck.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

TextFileStamp TextFileStamp::of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified().toUTC()};
}

namespace TextFile {

namespace {

qsizetype longestLine(const QString &text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        longest = qMax(longest, end - start);
        start = end + 1;
    }
    return longest;
}

QString failureText(const ProjectFileReader::Result &read)
{
    return read.outcome == ProjectFileReader::Outcome::Unreadable && !read.systemError.isEmpty() ? read.systemError
                                                                                                 : read.message();
}

} // namespace

Read read(const QString &path)
{
    Read result;
    result.stamp = TextFileStamp::of(path);
    const ProjectFileReader reader
        = ProjectFileReader::forOpening(ProjectFileReader::Kind::EditorText, path).withCap(MaxBytes);
    // A byte order mark stays part of the text, so it is written back too.
    ProjectFileReader::TextResult read = reader.readText(path, true);
    result.outcome = read.outcome;
    if (!read.ok()) {
        result.error = read.outcome == ProjectFileReader::Outcome::Unreadable && !read.systemError.isEmpty()
                           ? read.systemError
                           : read.message();
        return result;
    }
    const qsizetype longest = longestLine(read.text);
    if (longest > MaxLineLength) {
        result.outcome = ProjectFileReader::Outcome::TooLarge;
        result.lineTooLong = true;
        result.error = lineTooLongMessage(longest);
        return result;
    }
    result.text = std::move(read.text);
    return result;
}

Read readPieces(const QString &path, qint64 cap, const ProjectFileReader::PieceSink &sink)
{
    Read result;
    result.stamp = TextFileStamp::of(path);
    const ProjectFileReader reader
        = ProjectFileReader::forOpening(ProjectFileReader::Kind::EditorText, path).withCap(cap);
    TextPieceCheck check(MaxLineLength);
    bool first = true;
    const ProjectFileReader::Result read = reader.readPieces(path, [&](QByteArrayView piece) {
        if (std::exchange(first, false) && piece.startsWith("\xEF\xBB\xBF"))
            piece = piece.sliced(3);
        if (!check.add(piece))
            return false;
        return check.lineTooLong() || sink(piece);
    });
    result.outcome = read.outcome;
    if (!read.ok()) {
        result.error = failureText(read);
        return result;
    }
    check.finish();
    if (check.lineTooLong()) {
        result.outcome = ProjectFileReader::Outcome::TooLarge;
        result.lineTooLong = true;
        result.error = lineTooLongMessage(check.longestLine());
    } else if (!check.validUtf8()) {
        result.outcome = ProjectFileReader::Outcome::NotText;
        ProjectFileReader::Result notText;
        notText.outcome = ProjectFileReader::Outcome::NotText;
        result.error = notText.message();
    }
    return result;
}

QString lineTooLongMessage(qsizetype length)
{
    return QCoreApplication::translate("TextFile", "This file has a line too long to open here (%L1 characters; "
                                                   "the limit is %L2).")
        .arg(length)
        .arg(MaxLineLength);
}

QFuture<Read> readLater(const QString &path)
{
    return QtConcurrent::run([path] { return read(path); });
}

Written write(const QString &path, const QString &text)
{
    Written result;
    // A saved file replaces the one a link points to: a link out of the
    // project would carry the edit to a file the project does not own.
    if (ProjectFileReader::linkLeadsOutside(path, currentProjectRootPath())) {
        result.error = QCoreApplication::translate("TextFile",
                                                   "%1 is a link to a file outside the project, so it isn't saved "
                                                   "through it.")
                           .arg(DisplayName::shown(QFileInfo(path).fileName()));
        return result;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    result.ok = true;
    result.stamp = TextFileStamp::of(path);
    return result;
}

bool changedSince(const QString &path, const TextFileStamp &stamp)
{
    return TextFileStamp::of(path) != stamp;
}

} // namespace TextFile
