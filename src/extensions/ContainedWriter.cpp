#include "extensions/ContainedWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

ContainedWriter::ContainedWriter(QString root)
    : m_root(std::move(root))
{
}

bool ContainedWriter::write(const QString &relative, const QByteArray &bytes) const
{
    const QStringList components = relative.split(u'/');
    for (const QString &component : components) {
        if (component.isEmpty() || component == u"." || component == u".." || component.contains(u'\\'))
            return false;
    }
    const QFileInfo rootInfo(m_root);
    if (!rootInfo.isDir())
        return false;
    const QString canonicalRoot = rootInfo.canonicalFilePath();
    QString folder = m_root;
    for (qsizetype i = 0; i + 1 < components.size(); ++i) {
        folder += u'/' + components.at(i);
        const QFileInfo info(folder);
        // Never through a link: it could point anywhere.
        if (info.isSymLink())
            return false;
        if (!info.exists() && !QDir().mkdir(folder))
            return false;
        if (!QFileInfo(folder).isDir())
            return false;
    }
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder != canonicalRoot && !canonicalFolder.startsWith(canonicalRoot + u'/'))
        return false;
    const QString target = folder + u'/' + components.last();
    if (QFileInfo(target).isSymLink() || QFileInfo(target).isDir())
        return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return false;
    // A replaced file keeps its old permissions; nothing installed may run.
    return QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}
