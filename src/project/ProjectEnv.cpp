/*
 * Manages Python environments that sit as folders directly under a project root, and composes the
 * texts that describe them. A folder counts as an environment once it holds the config file, which
 * hasConfig() tests for activation, deletion and listing alike. The active environment is only a
 * name in a marker file, read and checked anew on each query, so a marker naming a deleted
 * environment counts as none. Nothing is cached in memory: the state is in the project's files,
 * apart from the project-chosen flag in the user defaults. createVenv() and activateVenv() check
 * for links with staysBelow() before they create folders.
 */
#include "project/ProjectEnv.h"

#include "config/AccountScope.h"
#include "core/TextTrim.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "project/ProjectFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ProjectEnv {

namespace {

// The marker, ignore and memory files are small; anything larger is not read.
constexpr qint64 MaxTextFileBytes = 4 * 1024 * 1024;

constexpr auto ConfigFileName = "pyvenv.cfg";
// The middle dot takes two bytes in UTF-8, so this must be read with fromUtf8; fromLatin1 would
// show two characters in its place.
constexpr auto InternalPlaceLabel = "Internal · VantleAgent";

QString rootPath(const QUrl &root)
{
    // Cleaning turns "/work/demo/" into "/work/demo", the form that the prefix test in
    // isInsideScopeFolder() and the last-component cut in placeLabel() depend on.
    return QDir::cleanPath(root.toLocalFile());
}

QString environmentFolder(const QUrl &root, const QString &name)
{
    return rootPath(root) + QLatin1Char('/') + name;
}

bool hasConfig(const QUrl &root, const QString &name)
{
    // The name is checked before it becomes part of a path, since it may come from a marker file:
    // "../other" must not lead out of the project.
    return isEnvironmentName(name)
           && QFileInfo::exists(environmentFolder(root, name) + QLatin1Char('/') + QLatin1String(ConfigFileName));
}

QString markerFile(const QUrl &root)
{
    return rootPath(root) + QLatin1Char('/') + QLatin1String(MarkerPath);
}

// True when no existing folder on the way from `base` down to `relative`
// (the last component included) is a symbolic link, so a write there lands
// below `base` and nowhere else.
bool staysBelow(const QString &base, const QString &relative)
{
    // For "a/b" this tests base/a and then base/a/b. A component that does not exist yet is no
    // link and passes. The base itself is not tested, so a project opened through a link still
    // works.
    QString path = base;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        if (QFileInfo(path).isSymLink())
            return false;
    }
    return true;
}

// The file's text; none when it is missing, unreadable or not UTF-8.
// A project can ship anything under these names (a link to a device, a
// FIFO): only a small regular file is read.
std::optional<QString> readText(const QString &path)
{
    const auto bytes = ProjectFiles::readRegularFile(path, MaxTextFileBytes);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a multi-byte character cut off at the end count as an error instead of being
    // held back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens when the result becomes a QString, so the type is spelled out; with
    // auto, hasError() would be asked before any decoding took place.
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The text as it stands, empty when the file is missing; none when a file is
// there but cannot be read, so that it is never overwritten blindly.
std::optional<QString> readTextOrEmpty(const QString &path)
{
    // exists() follows links and is false for a dangling one. The second test keeps such a link
    // from passing as a missing file, which the callers would go on to write.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return QString();
    return readText(path);
}

// Written to a temporary file first: readers see the old or the new text.
bool writeText(const QString &path, const QString &text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write is remembered by QSaveFile and makes commit() return false, so its result
    // needs no check here.
    file.write(text.toUtf8());
    return file.commit();
}

bool isLineBreak(QChar c)
{
    // Spaces and tabs do not count as breaks.
    return c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
           || c == QChar(0x2029);
}

QString pythonHomePath()
{
    const QString resources = AppPaths::resourcesDir();
    if (resources.isEmpty())
        return {};
    const QString home = resources + QStringLiteral("/PythonHome");
    // Empty when the folder is missing; configText() then writes "home = " with nothing after it.
    return QFileInfo(home).isDir() ? home : QString();
}

QString configText(const QString &name)
{
    return QStringLiteral("home = ") + pythonHomePath()
           + QStringLiteral("\ninclude-system-site-packages = false\nversion = 3.12\nprompt = ") + name
           + QStringLiteral("\ncreated-by = VantleAgent");
}

QString activateText(const QString &name)
{
    // The fixed text consists of shell comments, so sourcing it runs nothing from it. createVenv()
    // writes it as bin/python too, where it serves as an explanation for whoever opens the file.
    return QStringLiteral("# This is an VantleAgent virtual environment.\n"
                          "#\n"
                          "# On a desktop this file would be sourced by your shell, and the folder\n"
                          "# would hold a copy of the python binary. iOS has no shell and cannot\n"
                          "# run a separate interpreter, so activation is handled by the app:\n"
                          "#\n"
                          "#     source ")
           + name + QStringLiteral("/bin/activate     (or: venv activate ") + name
           + QStringLiteral(
               ")\n#     deactivate\n#\n# While active, `python` and `pip` in this terminal use this folder.");
}

QString memoryNote(const QString &name)
{
    // addMemoryNote() recognises an earlier note by the name in backquotes followed by " Python
    // environment", so this wording and that search must change together.
    return QStringLiteral("This project uses the `") + name + QStringLiteral("` Python environment — ")
           + QStringLiteral("activate it (`source ") + name + QStringLiteral("/bin/activate`) before running scripts ")
           + QStringLiteral("or installing packages.");
}

void addGitignoreEntry(const QString &root, const QString &name)
{
    const QString path = root + QStringLiteral("/.gitignore");
    const auto text = readTextOrEmpty(path);
    if (!text)
        return; // there but unreadable: left as it is rather than replaced
    const QString entry = name + QLatin1Char('/');
    if (text->contains(entry))
        return;
    // The break in front keeps the entry off a last line that has no line end: "build" becomes
    // "build", ".venv/". A text that already ends in a break gets an empty line in between.
    writeText(path,
              text->isEmpty() ? entry + QLatin1Char('\n') : *text + QLatin1Char('\n') + entry + QLatin1Char('\n'));
}

void addMemoryNote(const QString &root, const QString &name)
{
    const QString path = root + QStringLiteral("/MEMORY.md");
    const auto text = readTextOrEmpty(path);
    if (!text)
        return; // there but unreadable: left as it is rather than replaced
    if (text->contains(QLatin1Char('`') + name + QStringLiteral("` Python environment")))
        return;
    const QString note = memoryNote(name);
    writeText(path, text->isEmpty()
                        ? note + QLatin1Char('\n')
                        : TextTrim::trimmed(*text, isLineBreak) + QStringLiteral("\n\n") + note + QLatin1Char('\n'));
}

bool isInsideScopeFolder(const QUrl &root)
{
    const QString scopeFolder = QDir::cleanPath(accountScopeDirectory());
    const QString path = rootPath(root);
    // The slash is part of the prefix so that "/data/scope2" is not taken for a folder inside
    // "/data/scope".
    return path == scopeFolder || path.startsWith(scopeFolder + QLatin1Char('/'));
}

QString placeLabel(const QUrl &root)
{
    if (isInsideScopeFolder(root))
        return QString::fromUtf8(InternalPlaceLabel);
    const QString path = rootPath(root);
    // "/work/demo" gives "demo". The root folder is handled apart because nothing follows its last
    // slash and the label would be empty.
    return path == u"/" ? path : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString packageCountText(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" package") + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

bool isEnvironmentName(const QString &name)
{
    // The name must be exactly one path component. "." and ".." would stand for the project or its
    // parent, and a NUL would cut the path short in system calls. A leading dot is fine, as in
    // ".venv".
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(QLatin1Char('/'))
           && !name.contains(QChar(0));
}

std::optional<QString> activeVenvName(const QUrl &root)
{
    const auto text = readText(markerFile(root));
    if (!text)
        return std::nullopt;
    // Trimming accepts a marker that ends in a line break, though activateVenv() writes none.
    const QString name = text->trimmed();
    if (name.isEmpty() || !hasConfig(root, name))
        return std::nullopt;
    return name;
}

bool isProjectChosen()
{
    return UserDefaults::standard().value(QString::fromLatin1(ChosenProjectKey), false).toBool();
}

void setProjectChosen(bool chosen)
{
    UserDefaults::standard().setValue(QString::fromLatin1(ChosenProjectKey), chosen);
}

// Checks everything it can before touching the disk, then creates the site-packages folder, the
// one step whose failure is reported. Running it again for an existing environment succeeds: the
// folders stay and the config and activation texts are written afresh.
CreateResult createVenv(const QString &name, const QUrl &root)
{
    CreateResult result;
    if (!isProjectChosen()) {
        result.failure = CreateFailure::NoProjectOpen;
        result.errorText = QStringLiteral("No project is open.");
        return result;
    }
    if (!isEnvironmentName(name)) {
        result.failure = CreateFailure::InvalidName;
        result.errorText = QStringLiteral("an environment name is one folder name, without \"/\"");
        return result;
    }

    const QString base = rootPath(root);
    const QString folder = environmentFolder(root, name);
    const QString sitePackages = folder + QLatin1Char('/') + QLatin1String(SitePackagesPath);
    // This has to precede create_directories(), which follows links and would create folders
    // wherever they point.
    if (!staysBelow(base, name + QLatin1Char('/') + QLatin1String(SitePackagesPath))) {
        result.failure = CreateFailure::CannotCreate;
        result.errorText = QStringLiteral("the folder leads through a link to somewhere else");
        return result;
    }
    std::error_code error;
    // The error_code overload reports failure without throwing, and folders that already exist are
    // not an error.
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(sitePackages).toStdString()), error);
    if (error || !QFileInfo(sitePackages).isDir()) {
        result.failure = CreateFailure::CannotCreate;
        result.errorText = error ? QString::fromLocal8Bit(error.message()) : QStringLiteral("Not a directory");
        return result;
    }

    // Best effort from here on: an environment may end up without some of its files.
    if (staysBelow(folder, QStringLiteral("bin"))) {
        QDir().mkpath(folder + QStringLiteral("/bin"));
        writeText(folder + QLatin1Char('/') + QLatin1String(ConfigFileName), configText(name));
        writeText(folder + QStringLiteral("/bin/activate"), activateText(name));
        writeText(folder + QStringLiteral("/bin/python"), activateText(name));
    } else {
        // With bin a link, only the files inside it are left out. The config is still needed, as
        // hasConfig() looks for it.
        writeText(folder + QLatin1Char('/') + QLatin1String(ConfigFileName), configText(name));
    }
    addGitignoreEntry(base, name);
    addMemoryNote(base, name);

    result.sitePackages = sitePackages;
    return result;
}

bool activateVenv(const QString &name, const QUrl &root)
{
    if (!hasConfig(root, name))
        return false;
    const QString base = rootPath(root);
    if (staysBelow(base, QLatin1String(MarkerPath))) {
        // QSaveFile creates no folders, so the marker's has to be there first.
        QDir().mkpath(base + QStringLiteral("/.vantle"));
        writeText(markerFile(root), name); // a failed write leaves the old marker
    }
    // True says that the environment exists; whether the marker was written is not reported.
    return true;
}

void deactivateVenv(const QUrl &root)
{
    // With no marker there is nothing to remove, and the state is the same afterwards.
    QFile::remove(markerFile(root));
}

bool deleteVenv(const QString &name, const QUrl &root)
{
    if (!hasConfig(root, name))
        return false;
    // Must come before the removal: activeVenvName() ignores a name whose config is gone, so
    // afterwards the comparison would fail and the marker would stay behind. With no active
    // environment the empty optional equals no name.
    if (activeVenvName(root) == name)
        deactivateVenv(root);
    const QString folder = environmentFolder(root, name);
    if (QFileInfo(folder).isSymLink())
        return QFile::remove(folder); // the link goes, never what it points at
    // Links inside are removed as links, not followed.
    return QDir(folder).removeRecursively();
}

QStringList listEnvironments(const QUrl &root)
{
    // Hidden is needed for names such as ".venv". Plain files come along too and drop out at
    // hasConfig().
    const QStringList entries
        = QDir(rootPath(root)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList names;
    for (const QString &entry : entries) {
        if (hasConfig(root, entry))
            names.append(entry);
    }
    // Sorted by character code, not by language rules, so ".venv" precedes "Tools", which precedes
    // "env".
    std::sort(names.begin(), names.end());
    return names;
}

QStringList installedPackages(const QString &name, const QUrl &root)
{
    if (!isEnvironmentName(name))
        return {};
    const QString sitePackages = environmentFolder(root, name) + QLatin1Char('/') + QLatin1String(SitePackagesPath);
    // A missing folder yields an empty list, so an environment without packages and one that does
    // not exist look the same here.
    const QStringList entries
        = QDir(sitePackages).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList packages;
    for (const QString &entry : entries) {
        if (!entry.endsWith(QStringLiteral(".dist-info")))
            continue;
        // "requests-2.31.0.dist-info" becomes "requests 2.31.0". Every hyphen turns into a space,
        // not just the one before the version.
        QString text = entry;
        text.remove(QStringLiteral(".dist-info"));
        text.replace(QLatin1Char('-'), QLatin1Char(' '));
        packages.append(text);
    }
    std::sort(packages.begin(), packages.end());
    return packages;
}

QString storageWarning(const QString &name, const QUrl &root)
{
    QString text = QStringLiteral("Location: ") + placeLabel(root) + QLatin1Char('/') + name;
    // Outside internal storage the text is the location line alone.
    if (isInsideScopeFolder(root)) {
        text += QStringLiteral("\n\nThis project is in internal storage, which is erased ")
                + QStringLiteral("if VantleAgent is deleted. Keep it in Files or iCloud Drive to ")
                + QStringLiteral("keep the packages.");
    }
    return text;
}

QString venvStatusText(const QUrl &root)
{
    const QStringList envs = listEnvironments(root);
    if (envs.isEmpty()) {
        return QStringLiteral("No environments in ") + placeLabel(root)
               + QStringLiteral(".\n\n  python -m venv .venv     create one\n"
                                "  venv create <name>       same thing, shorter\n"
                                "  pip install <pkg>        creates and activates .venv if none exists");
    }

    const std::optional<QString> active = activeVenvName(root);
    // The empty string becomes a blank line once the lines are joined.
    QStringList lines{QStringLiteral("Project: ") + placeLabel(root), QString()};
    for (const QString &env : envs) {
        // Without an active environment the optional is empty and equals no name, so no line gets
        // the star. A line reads "* .venv  —  1 package".
        const QString marker = env == active ? QStringLiteral("*") : QStringLiteral(" ");
        lines.append(marker + QLatin1Char(' ') + env + QStringLiteral("  —  ")
                     + packageCountText(installedPackages(env, root).size()));
    }
    lines.append(QString());
    if (active) {
        lines.append(QStringLiteral("Active: ") + *active);
        for (const QString &package : installedPackages(*active, root))
            lines.append(QStringLiteral("  ") + package);
        lines.append(QStringLiteral("\n`deactivate` to leave it."));
    } else {
        // first() is valid because the empty list returned earlier.
        lines.append(QStringLiteral("None active. `source ") + envs.first()
                     + QStringLiteral("/bin/activate` to use one."));
    }
    return lines.join(QLatin1Char('\n'));
}

// Returns a name only when this call activated it. None covers an environment that is already
// active, no environments, several without the default name, and a failed activation. With only
// "tools" present it picks "tools"; with "tools" and "docs" it picks neither, since the choice
// would be arbitrary.
std::optional<QString> activeOrDefaultVenv(const QUrl &root)
{
    if (activeVenvName(root))
        return std::nullopt;
    const QStringList envs = listEnvironments(root);
    QString chosen;
    if (envs.contains(QLatin1String(DefaultName)))
        chosen = QString::fromLatin1(DefaultName);
    else if (envs.size() == 1)
        chosen = envs.first();
    else
        return std::nullopt;
    if (!activateVenv(chosen, root))
        return std::nullopt;
    return chosen;
}

} // namespace ProjectEnv
