#pragma once

#include <QString>
#include <QStringList>

// Runs pip for the current project inside the agent runtime's interpreter:
// the one place packages are installed. Blocks for the whole pip run, so it
// is called off the window's thread; the reply is the text to show.
class PackageInstaller
{
public:
    virtual ~PackageInstaller() = default;
    virtual QString pipCommand(const QStringList &arguments) = 0;
};
