#include "diagnostics/SystemInfo.h"

#include <QFile>
#include <QSysInfo>

namespace SystemInfo {

namespace {
// A product name is short; a file that is not one costs no more than this.
constexpr qint64 MaxModelBytes = 256;
} // namespace

QString osName()
{
    return QSysInfo::prettyProductName();
}

QString osVersion()
{
    return QStringLiteral("kernel ") + QSysInfo::kernelVersion();
}

QString deviceName()
{
    return QSysInfo::machineHostName();
}

QString hardwareModel(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.read(MaxModelBytes);
    for (const char end : {'\0', '\n'}) {
        if (const qsizetype at = bytes.indexOf(end); at >= 0)
            bytes.truncate(at);
    }
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace SystemInfo
