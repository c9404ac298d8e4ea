/*
 * Reads laptop replies leniently, replacing unusable members with defaults instead of reporting
 * errors.
 */
#include "console/LaptopCommandClient.h"

#include <QJsonArray>
#include <QJsonValue>

LaptopCommandClient::ExecOutput LaptopCommandClient::execOutput(const QJsonObject &answer)
{
    const QJsonValue code = answer.value(u"code");
    ExecOutput output;
    output.stdoutText = answer.value(u"stdout").toString();
    output.stderrText = answer.value(u"stderr").toString();
    // toInt() gives 0 for a fraction, so 1.5 fails the comparison, while 2.0 passes as 2.
    output.code = code.isDouble() && code.toDouble() == double(code.toInt()) ? code.toInt() : 0;
    return output;
}

QStringList LaptopCommandClient::listedFiles(const QJsonObject &answer)
{
    const QJsonArray array = answer.value(u"files").toArray();
    QStringList names;
    for (const QJsonValue &entry : array) {
        // One entry of another type discards the names already collected.
        if (!entry.isString())
            return {};
        names.append(entry.toString());
    }
    return names;
}
