#pragma once

#include "extensions/GitHubHosts.h"

#include <QString>

// The console's "/plugin": registers plugin marketplaces, lists them, and
// resolves "install NAME@ALIAS" to the plugin's repository, which it hands to
// the router's install request; the sheet that request opens previews and
// installs. It never installs anything itself. Every answer is a card
// fragment; stored and typed texts are escaped.
//
// Called on the console's thread: the marketplace store and the router are
// reached on the window's thread, the resolution runs on a worker with a
// network manager of its own.
class PluginCommand
{
public:
    // `token` empty: none. Both are taken on the window's thread for the line.
    PluginCommand(GitHubHosts hosts, QString token);

    // The fragment answering the text after "/plugin".
    QString run(const QString &argument) const;
    // run() wrapped in the card page.
    QString page(const QString &argument) const;

private:
    QString marketplace(const QStringList &rest) const;
    QString marketplaceList() const;
    QString install(const QStringList &rest) const;

    GitHubHosts m_hosts;
    QString m_token;
};
