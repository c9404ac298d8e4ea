#include "ondevice/ProcessorName.h"

#include <QFile>
#include <QSysInfo>

QString processorName(const QByteArray &cpuinfo)
{
    for (const QByteArray &line : cpuinfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon).trimmed();
        if (key == "model name" || key == "Model" || key == "cpu model") {
            const QString value = QString::fromUtf8(line.mid(colon + 1)).simplified();
            if (!value.isEmpty())
                return value;
        }
    }
    return QSysInfo::currentCpuArchitecture();
}

QString processorName()
{
    static const QString name = [] {
        QFile file(QStringLiteral("/proc/cpuinfo"));
        return processorName(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }();
    return name;
}
