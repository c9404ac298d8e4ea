#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

// What the console needs of the laptop companion's command client: one
// command operation sent to the laptop and its reply object. The client that
// talks to the companion (directly or through the relay) implements it.
class LaptopCommandClient
{
public:
    // The reply object of one operation, or the description of its failure.
    struct Reply
    {
        std::optional<QJsonObject> object;
        QString error;
    };

    // What an "exec" answer says; a missing or mistyped member gives empty
    // text or exit status 0.
    struct ExecOutput
    {
        QString stdoutText;
        QString stderrText;
        int code = 0;
    };
    static ExecOutput execOutput(const QJsonObject &answer);
    // The "files" of a "list" answer; empty unless every entry is text.
    static QStringList listedFiles(const QJsonObject &answer);

    virtual ~LaptopCommandClient() = default;
    virtual QCoro::Task<Reply> call(QString operation, QJsonObject arguments, QByteArray method) = 0;
};
