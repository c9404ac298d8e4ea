#include "platform/SecretFileStore.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr auto FolderName = "com.quorin.vantleagent/secrets";

bool needsEncoding(char byte, qsizetype index)
{
    const auto c = static_cast<unsigned char>(byte);
    return c == '%' || c == '/' || c < 0x20 || c == 0x7f || (index == 0 && c == '.');
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString SecretFileStore::directory(bool create)
{
    const QString dir = AppPaths::appDataDir() + QLatin1Char('/') + QString::fromLatin1(FolderName);
    if (create) {
        QDir().mkpath(QFileInfo(dir).absolutePath());
        const QByteArray native = QFile::encodeName(dir);
        if (::mkdir(native.constData(), 0700) != 0 && errno == EEXIST)
            ::chmod(native.constData(), 0700); // a folder made earlier with wider rights
    }
    return dir;
}

QString SecretFileStore::fileNameForSecret(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    QByteArray encoded;
    encoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (needsEncoding(bytes.at(i), i)) {
            encoded += '%';
            encoded += QByteArray::number(static_cast<unsigned char>(bytes.at(i)), 16).rightJustified(2, '0').toUpper();
        } else {
            encoded += bytes.at(i);
        }
    }
    return QString::fromUtf8(encoded);
}

std::optional<QString> SecretFileStore::secretForFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(fileName.toUtf8()));
    if (fileNameForSecret(name) != fileName)
        return std::nullopt; // not a name this store wrote
    return name;
}

std::optional<QByteArray> SecretFileStore::read(const QString &name)
{
    QFile file(directory() + QLatin1Char('/') + fileNameForSecret(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool SecretFileStore::write(const QString &name, const QByteArray &data)
{
    const QString dir = directory();
    // mkstemp creates the file 0600; it is renamed over the old one only when complete.
    QByteArray temp = QFile::encodeName(dir + QStringLiteral("/.pending-XXXXXX"));
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    const QByteArray target = QFile::encodeName(dir + QLatin1Char('/') + fileNameForSecret(name));
    if (written && closed && ::rename(temp.constData(), target.constData()) == 0)
        return true;
    ::unlink(temp.constData());
    return false;
}

void SecretFileStore::remove(const QString &name)
{
    QFile::remove(directory() + QLatin1Char('/') + fileNameForSecret(name));
}

std::optional<QStringList> SecretFileStore::names()
{
    QDir dir(directory());
    if (!dir.exists() || !dir.isReadable())
        return std::nullopt;
    QStringList names;
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &file : files) {
        if (const auto name = secretForFileName(file))
            names.append(*name);
    }
    return names;
}
