#include "support/SpokenAudio.h"

#include <QProcess>

QString spokenWav(const QTemporaryDir &dir, const QString &text, const QString &voice)
{
    const QString raw = dir.filePath(QStringLiteral("raw.wav"));
    const QString out = dir.filePath(QString(text).replace(u' ', u'_') + QStringLiteral(".wav"));
    if (QProcess::execute(QStringLiteral("flite"),
                          {QStringLiteral("-voice"), voice, QStringLiteral("-t"), text, QStringLiteral("-o"), raw})
        != 0)
        return {};
    if (QProcess::execute(QStringLiteral("sox"),
                          {raw, QStringLiteral("-r"), QStringLiteral("16000"), QStringLiteral("-c"),
                           QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-e"),
                           QStringLiteral("signed-integer"), out})
        != 0)
        return {};
    return out;
}
