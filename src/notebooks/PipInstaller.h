#pragma once

#include "notebooks/PackageInstaller.h"

#include <QString>
#include <QStringList>

#include <optional>

class PythonBridge;

// pip for the current project: the console's `pip` and `pip3` and the
// on-machine kernel's package install. pip is imported from the wheel kept
// among the resources and runs inside the agent runtime's interpreter,
// always into the site-packages folder of the project's environment (".venv"
// is made and activated on first need). `uninstall` removes the entries
// itself without pip. Every outcome is reply text; nothing throws.
//
// Soundness over the letter of the design:
// - every value placed in the pip program is an escaped literal, so any
//   argument reaches pip as typed;
// - uninstall unlinks a linked entry (never follows it) and reports a name
//   whose entries could not all be removed on a line of its own;
// - pip.log is written atomically, without following a link, and the
//   user:password part of a URL among the logged arguments is masked.
class PipInstaller : public PackageInstaller
{
public:
    static constexpr auto NotBundled = "pip is not bundled in this build.";
    static constexpr auto LogPath = ".vantle/pip.log";
    static constexpr auto CachePath = ".vantle/pip-cache";
    static constexpr auto WheelFolder = "/PythonHome/lib/python3.12/ensurepip/_bundled";
    static constexpr auto CredentialMask = "••••••••";

    // `resourcesDir`: where the PythonHome resource folder is looked for
    // (the application's resources when empty).
    explicit PipInstaller(PythonBridge &bridge, QString resourcesDir = {});

    // Blocks for the whole pip run: never on the window's thread.
    QString pipCommand(const QStringList &arguments) override;

    static QString pipHelpText();
    static QString refusalText();
    static QString activeSitePackagesPath();
    static QString pipUninstall(const QStringList &names);
    static QString venvCreationNote();
    std::optional<QString> pipWheelPath() const;
    static QString indentLines(const QString &text, int spaces);
    QString pipSnippet(const QStringList &argv) const;
    static QString explainPipResult(const QString &output, const QString &subcommand);
    // The arguments pip gets: the typed ones, plus the fetching options.
    static QStringList pipArguments(const QStringList &arguments, const QString &sitePackages,
                                    const QString &cacheFolder);
    // "$ pip …" with the typed arguments, a blank line, the output.
    static QString logText(const QStringList &arguments, const QString &output);
    static QString maskedCredentials(const QString &argument);

private:
    PythonBridge &m_bridge;
    QString m_resourcesDir;
};
