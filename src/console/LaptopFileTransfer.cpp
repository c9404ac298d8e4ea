/*
 * Sends a local file to the laptop and stores fetched bytes under the project root. Sending reads
 * the file, packs it as text or base64, awaits the reply and reduces it to an optional error,
 * where no value means success. Storing checks the path, prepares its folders and compares what
 * already lies at the target before it writes. A differing local file is kept unless its
 * modification time equals the one the caller passed.
 */
#include "console/LaptopFileTransfer.h"

#include "project/ProjectFiles.h"
#include "project/ProjectListing.h"
#include "project/ProjectRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool liesInside(const QString &canonical, const QString &canonicalRoot)
{
    // The added slash keeps siblings out: with root "/a/proj", the path "/a/proj2/x" would
    // otherwise match.
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + u'/');
}

// Creates the folders of `relative` below the root one at a time; a folder
// that exists already must resolve (links included) to a place inside it.
std::optional<QString> prepareFolders(const QString &root, const QString &canonicalRoot, const QString &relative)
{
    const QStringList parts = relative.split(u'/');
    QString path = root;
    // The last part is the file itself, so "a/b/c.txt" prepares only "a" and "a/b".
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts.at(i);
        const QFileInfo info(path);
        // A dangling link does not exist but is a link, so mkdir is skipped and the empty
        // canonical path below refuses it.
        if (!info.exists() && !info.isSymLink()) {
            // EEXIST means something appeared there since the test; the checks below judge it like
            // any other existing entry.
            if (::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
                return QString::fromLocal8Bit(std::strerror(errno));
        }
        // Each level is resolved before the next is created, so no folder is made through a link
        // that leads outside the root.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || !liesInside(canonical, canonicalRoot))
            return QString::fromLatin1(LaptopFileTransfer::RefusedPath);
        if (!QFileInfo(canonical).isDir())
            return QStringLiteral("Not a folder: ") + parts.mid(0, i + 1).join(u'/');
    }
    return std::nullopt;
}

// The direct write after a failed atomic one; never writes through a link.
std::optional<QString> writeDirectly(const QString &target, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                          0644);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    qsizetype written = 0;
    // One write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6 from offset 4. An interrupted call is simply repeated.
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            // The text is taken before close(), which could overwrite errno.
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return error;
        }
        written += count;
    }
    // Some file systems report a failed write only on closing, so this result counts as well.
    if (::close(fd) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}

enum class LocalState { absent, same, replaceable, differs };

// What lies at `target` now, against the fetched `bytes`.
LocalState localState(const QString &target, const QByteArray &bytes, const std::optional<QDateTime> &replaceable)
{
    const QFileInfo local(target);
    if (!local.exists() && !local.isSymLink())
        return LocalState::absent;
    // Tested before the contents, so a matching time allows replacement without reading the file.
    if (replaceable && local.lastModified().toUTC() == *replaceable)
        return LocalState::replaceable;
    // A link counts as different even when it leads to equal bytes. Comparing sizes first avoids
    // reading files that cannot match.
    if (local.isSymLink() || !local.isFile() || local.size() != bytes.size())
        return LocalState::differs;
    const std::optional<QByteArray> held = ProjectFiles::readRegularFile(target, bytes.size());
    return held && *held == bytes ? LocalState::same : LocalState::differs;
}

} // namespace

bool LaptopFileTransfer::isMirroredPath(const QString &relative)
{
    return !refusal(relative) && !liesInExcludedFolder(relative);
}

bool LaptopFileTransfer::hasWritableNames(const QString &relative)
{
    for (const QString &name : relative.split(u'/')) {
        if (!ProjectFiles::isSafeFileName(name))
            return false;
    }
    return true;
}

std::optional<QString> LaptopFileTransfer::refusal(const QString &relative)
{
    // The path is judged before its names, so a path that fails both tests gets the path's
    // message.
    if (!isSafeLaptopPath(relative))
        return QString::fromLatin1(RefusedPath);
    if (!hasWritableNames(relative))
        return QString::fromLatin1(RefusedName);
    return std::nullopt;
}

bool LaptopFileTransfer::isSafeLaptopPath(const QString &relative)
{
    return ProjectFiles::isContainedRelativePath(relative) && !relative.contains(u'\\');
}

QJsonObject LaptopFileTransfer::writeArguments(const QString &relative, const QByteArray &bytes)
{
    // The byte-order mark stays part of the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoding takes place in this conversion to QString, so hasError() means something only
    // afterwards. The bytes of "hi" travel as content, while the single byte 0xFF is not UTF-8 and
    // travels as b64 "/w==".
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return QJsonObject{{u"path"_qs, relative}, {u"content"_qs, text}};
    return QJsonObject{{u"path"_qs, relative}, {u"b64"_qs, QString::fromLatin1(bytes.toBase64())}};
}

std::optional<QByteArray> LaptopFileTransfer::readForSending(const QString &path, QString *error)
{
    // A link is sent as the file it leads to.
    const QString target = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty for a missing file or a dangling link, which then ends in the
    // same error as a failed read.
    std::optional<QByteArray> bytes
        = target.isEmpty() ? std::nullopt : ProjectFiles::readRegularFile(target, MaxSendBytes);
    if (!bytes && error)
        *error = QStringLiteral("The file couldn't be read.");
    return bytes;
}

std::optional<QString> LaptopFileTransfer::writeFailure(const LaptopCommandClient::Reply &reply)
{
    if (!reply.object)
        return reply.error;
    const QJsonValue ok = reply.object->value(u"ok");
    // Only an explicit false is a failure; an object with "ok" missing or of another type counts
    // as success.
    if (ok.isBool() && !ok.toBool())
        return QStringLiteral("unexpected response from remote");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> LaptopFileTransfer::push(LaptopCommandClient &client, QString path,
                                                            QString relative)
{
    QString error;
    const std::optional<QByteArray> bytes = readForSending(path, &error);
    if (!bytes)
        co_return error;
    QCoro::Task<LaptopCommandClient::Reply> sending
        = client.call(QStringLiteral("write"), writeArguments(relative, *bytes), QByteArrayLiteral("POST"));
    const LaptopCommandClient::Reply reply = co_await std::move(sending);
    co_return writeFailure(reply);
}

std::optional<QByteArray> LaptopFileTransfer::decodeReadAnswer(const QJsonObject &answer)
{
    const QJsonValue b64 = answer.value(u"b64");
    if (!b64.isString())
        return std::nullopt;
    // Strict decoding rejects the whole answer on a bad character, where the default would skip it
    // and yield altered bytes.
    const auto decoded
        = QByteArray::fromBase64Encoding(b64.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<QString> LaptopFileTransfer::writeLocal(const QByteArray &bytes, const QString &relative,
                                                     const std::optional<QDateTime> &replaceable)
{
    return writeLocal(bytes, relative, currentProjectRootPath(), replaceable);
}

std::optional<QString> LaptopFileTransfer::writeLocal(const QByteArray &bytes, const QString &relative,
                                                     const QString &root, const std::optional<QDateTime> &replaceable)
{
    if (const std::optional<QString> refused = refusal(relative))
        return refused;
    // The refusal above has already passed, so only a path in an excluded folder can fail here.
    if (!isMirroredPath(relative))
        return QString::fromLatin1(ProtectedPath);
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    // An empty root must stop here, since the target would otherwise begin at "/".
    if (root.isEmpty() || canonicalRoot.isEmpty())
        return QStringLiteral("The project folder is missing.");
    if (const std::optional<QString> refused = prepareFolders(root, canonicalRoot, relative))
        return refused;
    const QString target = root + u'/' + relative;
    switch (localState(target, bytes, replaceable)) {
    case LocalState::same:
        return std::nullopt;
    case LocalState::differs:
        return QString::fromLatin1(KeptLocal);
    case LocalState::absent:
    case LocalState::replaceable:
        break;
    }
    // The new file replaces a link at the target rather than writing through it.
    if (QFileInfo(target).isSymLink())
        QFile::remove(target);
    // QSaveFile writes a temporary file and renames it on commit, so a failure before that leaves
    // the old file whole. The direct write is tried only after the temporary one is dropped.
    QSaveFile file(target);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return std::nullopt;
    file.cancelWriting();
    return writeDirectly(target, bytes);
}
