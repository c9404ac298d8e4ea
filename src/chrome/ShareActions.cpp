#include "chrome/ShareActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>

namespace {

// Types the desktop would run rather than show.
bool isLauncherType(const QMimeType &type)
{
    static const char *const kinds[] = {
        "application/x-executable",
        "application/x-sharedlib",
        "application/x-desktop",
        "application/x-shellscript",
        "application/x-ms-dos-executable",
        "application/x-msdownload",
        "application/x-ms-shortcut",
        "application/java-archive",
        "application/x-java-jnlp-file",
        "application/vnd.appimage",
        "application/x-flatpak",
        "application/x-perl",
        "application/x-python-bytecode",
        "text/x-python",
        "text/x-python3",
        "application/x-csh",
        "application/x-ruby",
        "application/x-php",
        "application/javascript",
        "text/javascript",
        "application/x-deb",
        "application/x-rpm",
        "application/vnd.debian.binary-package",
    };
    for (const char *kind : kinds) {
        if (type.inherits(QString::fromLatin1(kind)))
            return true;
    }
    return false;
}

bool startsWithLauncherHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true; // what cannot be read cannot be checked
    const QByteArray head = file.read(64);
    return head.startsWith("#!")
           || head.startsWith("\x7f"
                              "ELF")
           || head.contains("[Desktop Entry]");
}

bool isInside(const QString &path, const QString &root)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return false;
    return path.startsWith(canonicalRoot + QLatin1Char('/'));
}

std::optional<QString> commit(QSaveFile &file, const QString &destination)
{
    if (!file.commit())
        return QStringLiteral("Couldn't save %1: %2").arg(QFileInfo(destination).fileName(), file.errorString());
    return std::nullopt;
}

} // namespace

bool ShareActions::canOpen(const QString &path, const QString &projectRoot)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    if (real.isEmpty() || !isInside(real, projectRoot))
        return false;
    const QFileInfo target(real);
    if (!target.isFile() || target.isExecutable())
        return false;
    constexpr auto anyExecute
        = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther | QFileDevice::ExeUser;
    if (target.permissions() & anyExecute)
        return false;
    if (target.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0)
        return false;
    const QMimeDatabase types;
    if (isLauncherType(types.mimeTypeForFile(target, QMimeDatabase::MatchExtension))
        || isLauncherType(types.mimeTypeForFile(target, QMimeDatabase::MatchContent)))
        return false;
    return !startsWithLauncherHeader(real);
}

std::optional<QString> ShareActions::saveText(const QString &text, const QString &destination)
{
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Couldn't save %1: %2").arg(QFileInfo(destination).fileName(), file.errorString());
    if (file.write(text.toUtf8()) < 0) {
        file.cancelWriting();
        return QStringLiteral("Couldn't save %1: %2").arg(QFileInfo(destination).fileName(), file.errorString());
    }
    return commit(file, destination);
}

std::optional<QString> ShareActions::saveCopy(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Couldn't read %1: %2").arg(QFileInfo(source).fileName(), in.errorString());
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("Couldn't save %1: %2").arg(QFileInfo(destination).fileName(), out.errorString());
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return QStringLiteral("Couldn't read %1: %2").arg(QFileInfo(source).fileName(), in.errorString());
        }
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return QStringLiteral("Couldn't save %1: %2").arg(QFileInfo(destination).fileName(), out.errorString());
        }
    }
    return commit(out, destination);
}
