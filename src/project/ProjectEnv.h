#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// A project's Python environments: folders R/N holding a pyvenv.cfg, a
// lib/python3.12/site-packages folder and a bin/activate note, but no
// interpreter of their own. While one is active the console's python and pip
// and the notebook kernel use its site-packages. The active one is recorded
// per project in R/.vantle/active-venv.
//
// Stateless functions over a project root R (a copy of currentProjectRoot());
// they touch only files under R, take no lock and may run on any thread.
// Environment names are single folder names: a name holding "/" or a NUL, or
// one that is "." or "..", names no environment, so nothing is ever created,
// read as a marker or deleted outside R.
namespace ProjectEnv {

inline constexpr auto ChosenProjectKey = "project.chosen";
inline constexpr auto SitePackagesPath = "lib/python3.12/site-packages";
inline constexpr auto MarkerPath = ".vantle/active-venv";
inline constexpr auto DefaultName = ".venv";

// Why createVenv made no environment.
enum class CreateFailure {
    None,
    NoProjectOpen, // the user has not chosen a project folder
    InvalidName, // not a single folder name
    CannotCreate, // the file system refused the site-packages folder
};

struct CreateResult
{
    CreateFailure failure = CreateFailure::None;
    // Success: the path of the new site-packages folder.
    QString sitePackages;
    // Failure: what went wrong, for the user (the system's text for file errors).
    QString errorText;

    bool ok() const { return failure == CreateFailure::None; }
};

// Whether the user has chosen a project folder ("project.chosen" in the
// standard defaults), and recording that they did or closed it.
bool isProjectChosen();
void setProjectChosen(bool chosen);

// True for a name that can be an environment: one folder name, not "." or "..".
bool isEnvironmentName(const QString &name);

// The active environment's name; none when the marker is missing, unreadable,
// empty, no single folder name, or names a folder without pyvenv.cfg.
std::optional<QString> activeVenvName(const QUrl &root);

// Creates environment `name`; refuses while no project has been chosen
// ("project.chosen" in the standard defaults). Only the site-packages folder
// must succeed; the other files are written on a best-effort basis. Also adds
// "name/" to R/.gitignore and a note to R/MEMORY.md, once each.
CreateResult createVenv(const QString &name, const QUrl &root);

// Records `name` as active when it is an environment; false otherwise, and
// then the previous marker stays.
bool activateVenv(const QString &name, const QUrl &root);

// Forgets the active environment; a missing marker is fine.
void deactivateVenv(const QUrl &root);

// Removes environment `name` with everything in it (deactivating it first when
// it is the active one). A symbolic link at R/name is removed, never followed.
bool deleteVenv(const QString &name, const QUrl &root);

// The environments of R (hidden folders included), sorted.
QStringList listEnvironments(const QUrl &root);

// "requests 2.31.0" for each *.dist-info folder of the environment, sorted.
QStringList installedPackages(const QString &name, const QUrl &root);

// Where the environment lives, with a warning when R is in the app's own
// per-account storage.
QString storageWarning(const QString &name, const QUrl &root);

// The text of the console's `venv` command.
QString venvStatusText(const QUrl &root);

// When no environment is active, activates ".venv" or else the only
// environment, and gives its name; none when nothing was activated.
std::optional<QString> activeOrDefaultVenv(const QUrl &root);

} // namespace ProjectEnv
