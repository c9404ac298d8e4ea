#pragma once

#include "extensions/GitHubHosts.h"
#include "extensions/MarketplaceRef.h"
#include "runtime/ConsoleReply.h"

#include <QList>
#include <QString>

// The console's "/plugin": registers plugin marketplaces, lists them, and
// resolves "install NAME@ALIAS" to the plugin's repository, which its reply
// hands to the window as an install request; the sheet that request opens
// previews and installs. It never installs anything itself. Every answer is
// a card fragment; stored and typed texts are escaped.
//
// Called on the console's thread: the marketplaces are the line's snapshot,
// a registration is an effect of the reply, and the resolution runs on a
// worker with a network manager of its own.
class PluginCommand
{
public:
    // `token` empty: none. All are taken on the window's thread for the line.
    PluginCommand(GitHubHosts hosts, QString token, QList<MarketplaceRef> marketplaces);

    // The card answering the text after "/plugin", with its effects.
    ConsoleReply reply(const QString &argument);

private:
    // The fragment answering the text after "/plugin".
    QString run(const QString &argument);
    QString marketplace(const QStringList &rest);
    QString marketplaceList() const;
    QString install(const QStringList &rest);

    GitHubHosts m_hosts;
    QString m_token;
    QList<MarketplaceRef> m_marketplaces;
    QList<ConsoleEffect> m_effects;
};
