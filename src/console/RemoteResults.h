#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class LaptopCommandClient;

// What the remote commands make of the laptop's answers: the laptop's
// workspace folder, learned by a ping and remembered for when the laptop
// cannot be asked, and the summary text of a file transfer.
class RemoteResults
{
public:
    static constexpr int MaxFileLines = 300;
    static constexpr int MaxFailureLines = 8;
    // The longest text of the laptop's (a folder, a failure) a line shows.
    static constexpr int MaxTextChars = 300;

    // The workspace the laptop reports (stored under "remote.workspace"), else
    // the one stored last, else none. Never fails.
    static QCoro::Task<std::optional<QString>> pingRemoteHost(LaptopCommandClient &client);

    // The summary of a push (`push` true) or a pull of `files`, with the
    // failures as (file, error). Names and the laptop's texts are shown on
    // one line each, line breaks and hidden or reordering characters
    // written out as escapes.
    static QString remotePullSummary(bool push, const QString &hostLabel, const std::optional<QString> &workspace,
                                     const QStringList &files, const QList<QPair<QString, QString>> &failures);
};
