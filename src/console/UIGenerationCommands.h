#pragma once

#include "console/ConsolePaths.h"
#include "console/UICommands.h"
#include "runtime/ConsoleReply.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class EdgeServer;

// The `ui` subcommands that hand design work to the agent and check what it
// wrote: `ui design` (HTML page to specs), `ui web` (spec to one HTML page,
// through the agent or the on-device model) and `ui both` (a spec from a
// description, then its page). Prompts go to the agent as plain requests.
class UIGenerationCommands
{
public:
    static constexpr qsizetype PageCharacterLimit = 40000;
    static constexpr int OnDeviceTokenBudget = 1500;
    static constexpr float OnDeviceTemperature = 0.2f;

    // `webOnDevice`: the line's snapshot says `ui web` writes its page with
    // the on-device model (the setting is on and a model is loaded).
    UIGenerationCommands(ConsolePathContext context, UICommands::AgentRun runAgent,
                         std::shared_ptr<EdgeServer> edgeServer, bool webOnDevice);

    ConsoleReply design(const QStringList &words);
    ConsoleReply web(const QStringList &words);
    ConsoleReply both(const QStringList &words);

    // The page of a spec: its stem and ".html", "index.html" for ui.json.
    static QString pageNameFor(const QUrl &spec);
    // The HTML page as the agent gets it: cut after 40,000 characters.
    static QString pageForPrompt(const QString &page, const QString &file);
    static QString designPrompt(const QString &file, const QString &stem, const QString &page);
    static QString webPrompt(const QString &page, const QString &specFile, const QString &specText);
    static QString onDevicePrompt(const QString &specFile, const QString &specText);
    static QString bothPrompt(const QString &description, const QString &specPath);

private:
    ConsoleReply webOnDevice(const QString &specText, const QString &specFile, const QString &page);
    bool onDeviceModelReady() const;
    // A spec whose stem begins with `stem`, written after `since`.
    bool wroteSpecFor(const QString &stem, const QDateTime &since) const;

    ConsolePathContext m_context;
    UICommands::AgentRun m_runAgent;
    std::shared_ptr<EdgeServer> m_edgeServer;
    bool m_webOnDevice = false;
};
