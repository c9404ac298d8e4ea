#include "support/TempProject.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantle::test {

TempProject::TempProject()
    : m_dir(processHome() + QStringLiteral("/project-XXXXXX"))
{
}

QString TempProject::filePath(const QString &relative) const
{
    return m_dir.filePath(relative);
}

void TempProject::write(const QString &relative, const QByteArray &content) const
{
    const QString full = filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QByteArray TempProject::read(const QString &relative) const
{
    QFile file(filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TempProject::exists(const QString &relative) const
{
    return QFileInfo::exists(filePath(relative));
}

void TempProject::mkdir(const QString &relative) const
{
    QDir().mkpath(filePath(relative));
}

} // namespace vantle::test
