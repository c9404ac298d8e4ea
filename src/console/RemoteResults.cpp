/*
 * Keeps the stored workspace folder of the laptop current and words the summary of a file
 * transfer. A transfer pings first, which stores the folder the laptop names, and hands that
 * folder on as the remote side of each path in the summary. Texts from outside are flattened to
 * one line each before the lines are joined.
 */
#include "console/RemoteResults.h"

#include "config/RelaySession.h"
#include "console/LaptopCommandClient.h"
#include "config/SettingsTable.h"
#include "core/DisplayName.h"
#include "core/OneLineText.h"

#include <QJsonValue>

namespace {

std::optional<QString> storedWorkspace()
{
    return SettingsTable::remoteWorkspace.stored();
}

QString moreLine(qsizetype beyond)
{
    return u"  … and "_qs + QString::number(beyond) + u" more"_qs;
}

// A text from the laptop or the relay on its one line: it can neither start
// a line of its own nor hide or reorder what it says.
QString oneLine(const QString &text)
{
    return OneLineText::shown(text, RemoteResults::MaxTextChars);
}

} // namespace

// The task holds only a reference to the client, so the client must outlive it.
QCoro::Task<std::optional<QString>> RemoteResults::pingRemoteHost(LaptopCommandClient &client)
{
    const LaptopCommandClient::Reply reply = co_await client.call(u"ping"_qs, QJsonObject(), QByteArrayLiteral("GET"));
    if (reply.object) {
        const QJsonValue workspace = reply.object->value(u"workspace"_qs);
        // A missing, non-text or empty workspace counts as no answer, so it does not overwrite the
        // folder stored earlier.
        if (workspace.isString() && !workspace.toString().isEmpty()) {
            SettingsTable::remoteWorkspace.write(workspace.toString());
            co_return workspace.toString();
        }
    }
    co_return storedWorkspace();
}

QString RemoteResults::remotePullSummary(bool push, const QString &hostLabel, const std::optional<QString> &workspace,
                                         const QStringList &files, const QList<QPair<QString, QString>> &failures)
{
    std::optional<QString> folder = workspace;
    // The slash goes here because one is added below: `/home/a/` becomes `/home/a`, and x.py is
    // then shown as `/home/a/x.py`.
    if (folder && folder->endsWith(u'/'))
        folder->chop(1);
    if (folder)
        folder = oneLine(*folder);
    QStringList lines{
        (push ? u"Synced ↑ to "_qs : u"Pulled ↓ from "_qs) + oneLine(hostLabel),
        u"Remote folder: "_qs + folder.value_or(u"(remote workspace)"_qs),
        QString(),
        QString::number(files.size()) + u" file(s):"_qs,
    };
    const QString remoteBase = folder.value_or(u"<remote>"_qs) + u'/';
    for (const QString &file : files.mid(0, MaxFileLines)) {
        const QString shown = DisplayName::shown(file);
        const QString remote = remoteBase + shown;
        lines.append(push ? u"  "_qs + shown + u"  →  "_qs + remote : u"  "_qs + remote + u"  ←  "_qs + shown);
    }
    // The heading above counts the whole list even when it is cut: 305 files give 300 lines and `…
    // and 5 more`.
    if (files.size() > MaxFileLines)
        lines.append(moreLine(files.size() - MaxFileLines));
    if (!failures.isEmpty()) {
        lines.append(QString());
        lines.append(u"⚠️ Failed ("_qs + QString::number(failures.size()) + u"):"_qs);
        for (const auto &failure : failures.mid(0, MaxFailureLines))
            lines.append(u"  "_qs + OneLineText::escaped(failure.first) + u" — "_qs + oneLine(failure.second));
        if (failures.size() > MaxFailureLines)
            lines.append(moreLine(failures.size() - MaxFailureLines));
    }
    return lines.join(u'\n');
}
