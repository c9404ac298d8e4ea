#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace vantle::test {

// A temporary project folder with small helpers to lay out files.
class TempProject
{
public:
    TempProject();

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const;
    // Writes `content` at `relative`, creating folders on the way.
    void write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;
    void mkdir(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

} // namespace vantle::test
