#pragma once

#include "console/ConsolePaths.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class PythonBridge;

// The console's `db`: keeps the project's database profiles (DatabaseProfiles)
// and runs a query or an SQL script on one through the agent runtime's db_ios
// module. Runs on the dispatcher's thread and blocks it while the runtime
// works; every answer is a card page.
class DatabaseCommand
{
public:
    // The page for the words after "db" (split with quoted words kept together).
    static QString run(PythonBridge &bridge, const QStringList &arguments, const ConsolePathContext &context);

    // One line of `db list`.
    static QString profileLine(const QString &name, const QJsonObject &profile);

    static QString helpText();
    static QString addUsageText();

    // The runtime calls, every value in base64.
    static QString querySnippet(const QString &kind, const QString &profileJSON, const QString &sql);
    static QString scriptSnippet(const QString &kind, const QString &profileJSON, const QString &script);

private:
    static QString add(const QStringList &arguments, const ConsolePathContext &context);
    static QString remove(const QStringList &arguments, const ConsolePathContext &context);
    static QString list(const QJsonObject &profiles);
    static QString runOnProfile(PythonBridge &bridge, const QStringList &arguments, const ConsolePathContext &context);
};
