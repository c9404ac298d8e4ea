#pragma once

#include <QByteArray>
#include <QString>

// Writes files from outside (plugin downloads, install records) strictly
// inside one folder: every component of the relative path must be a plain
// name, no folder on the way and not the file itself may be a symbolic link,
// and the written file gets no execute permission.
class ContainedWriter
{
public:
    // `root` must exist; it may itself be reached through a link.
    explicit ContainedWriter(QString root);

    // Creates the missing folders of `relative` and writes `bytes` to it
    // atomically; false when the path would leave the root or a write failed.
    bool write(const QString &relative, const QByteArray &bytes) const;

private:
    QString m_root;
};
