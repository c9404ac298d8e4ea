#pragma once

#include "support/GitRepository.h"
#include "workspace/GhLocator.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vantle::test {

// A stand-in for gh: records its arguments one per line, makes a local bare
// repository the origin of the folder given after --source and pushes to it,
// so the whole flow runs against real git.
class FakeGh
{
public:
    explicit FakeGh(const QByteArray &extra = {}, int exitCode = 0)
    {
        gitIn(bin.path(), {QStringLiteral("init"), QStringLiteral("--bare"), bare()});
        const QByteArray script = "#!/bin/sh\n"
                                  "printf '%s\\n' \"$@\" > '"
                                  + argvFile().toUtf8() + "'\n" + extra + "git -C \"$6\" remote add origin '"
                                  + bare().toUtf8()
                                  + "'\n"
                                    "git -C \"$6\" push -q -u origin HEAD >/dev/null 2>&1 && echo pushed\n"
                                    "exit "
                                  + QByteArray::number(exitCode) + "\n";
        QFile file(path());
        file.open(QIODevice::WriteOnly);
        file.write(script);
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString path() const { return bin.filePath(QStringLiteral("gh")); }
    QString argvFile() const { return bin.filePath(QStringLiteral("argv.txt")); }
    QString bare() const { return bin.filePath(QStringLiteral("remote.git")); }
    QString goFile() const { return bin.filePath(QStringLiteral("go")); }
    bool ran() const { return QFileInfo::exists(argvFile()); }
    QStringList argv() const
    {
        QFile file(argvFile());
        file.open(QIODevice::ReadOnly);
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        lines.removeLast();
        return lines;
    }
    GhSearch search() const { return {{bin.filePath(QStringLiteral("missing")), path()}, QString()}; }

    QTemporaryDir bin;
};

} // namespace vantle::test
