#pragma once

#include "console/ConsolePaths.h"
#include "runtime/ConsoleReply.h"

#include <QString>
#include <QStringList>

#include <optional>

class PythonBridge;

// The console's `serve`: starts, stops or reports the project's local Python
// web server through the agent runtime's server_ios module, and points the
// Preview at the address it reports. Runs on the dispatcher's thread; the
// Preview's address is an effect of the reply.
class ServeCommand
{
public:
    static constexpr auto ServeMarker = "@@SERVE@@";
    static constexpr auto Port = "5005";

    // The console answer for the words after "serve": a card.
    static ConsoleReply run(PythonBridge &bridge, const QStringList &arguments, const ConsolePathContext &context);

    // The address of the first "@@SERVE@@" line of the output, trimmed.
    static std::optional<QString> serverURLFromOutput(const QString &output);
    // The start call for a script and a site-packages folder (may be empty).
    static QString startSnippet(const QString &scriptPath, const QString &sitePackages);
    // The running card's fragment around an address.
    static QString runningFragment(const QString &address);

private:
    static ConsoleReply start(PythonBridge &bridge, const QString &file, const ConsolePathContext &context);
};
