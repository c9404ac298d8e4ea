/*
 * Turns a typed pip command line into reply text. Help, and other commands while no project is
 * chosen, are answered at once; uninstall deletes entries from the environment's site-packages
 * itself; the rest become a Python program that the bridge runs in the runtime's interpreter. The
 * install options, the uninstall listing and the generated program all ask for the active
 * environment's folder, and the first to ask may create and activate it, so the note about a new
 * environment is built before them. What pip printed goes to the log, and an install's reply may
 * get an explanation added.
 */
#include "notebooks/PipInstaller.h"

#include "platform/AppPaths.h"
#include "project/ProjectEnv.h"
#include "project/ProjectFiles.h"
#include "project/ProjectRoot.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Compared with the first word only, so "install --help" still goes to pip itself.
const QStringList &helpWords()
{
    static const QStringList words{u"help"_qs, u"--help"_qs, u"-h"_qs};
    return words;
}

// The subcommands that fetch packages and so get the project's options.
const QSet<QString> &pipFetchCommands()
{
    static const QSet<QString> commands{u"install"_qs, u"download"_qs, u"wheel"_qs};
    return commands;
}

// Joins the parts without looking at the disk, so the folder may not exist yet.
QString sitePackagesOf(const QString &root, const QString &environment)
{
    return root + u'/' + environment + u'/' + QLatin1StringView(ProjectEnv::SitePackagesPath);
}

// The folder and the same folder for any other interpreter version beside
// it: the runtime's interpreter may install under its own pythonX.Y.
QStringList versionFolders(const QString &sitePackages)
{
    // The given folder comes first and stays in the list even when it does not exist.
    QStringList folders{sitePackages};
    // Two steps up, for example from lib/python3.12/site-packages to lib, whose python* folders
    // are the candidates.
    const QDir lib(QFileInfo(QFileInfo(sitePackages).path()).path());
    const QFileInfoList versions
        = lib.entryInfoList({u"python*"_qs}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &version : versions) {
        // A linked version folder, like a linked site-packages below, is left out so that
        // uninstall does not delete entries in a folder that lies elsewhere.
        if (version.isSymLink())
            continue;
        const QString candidate = version.filePath() + u"/site-packages"_qs;
        const QFileInfo info(candidate);
        // The listing finds the given folder again; adding it twice would list its entries twice.
        if (!folders.contains(candidate) && info.isDir() && !info.isSymLink())
            folders.append(candidate);
    }
    return folders;
}

// Foo-Bar and foo_bar both become foo_bar, so either spelling finds the package. Dots stay as they
// are.
QString folded(const QString &name)
{
    return QString(name).replace(u'-', u'_').toLower();
}

// Tells whether a site-packages entry is part of a package; the caller passes the key already
// folded. The key foo_bar accepts the folder foo_bar, the module foo_bar.py and the metadata
// folder Foo_Bar-1.0.dist-info, but not foo_bar_extra.
bool belongsTo(const QString &entry, const QString &key)
{
    const QString form = folded(entry);
    // The last test takes the entry unfolded: folding would turn the dash before the version into
    // an underscore, and the test could not match.
    return form == key || form == key + u".py"_qs || entry.toLower().startsWith(key + u'-');
}

// exists() follows a link, so a link whose target is gone would count as absent without the
// isSymLink() test.
bool linkOrExists(const QFileInfo &info)
{
    return info.isSymLink() || info.exists();
}

// Removes one listed entry: a link is unlinked, never followed.
bool removeEntry(const QFileInfo &entry)
{
    // isDir() is also true for a link to a folder, so the link test has to keep such an entry away
    // from the recursive removal.
    if (!entry.isSymLink() && entry.isDir())
        QDir(entry.filePath()).removeRecursively();
    else
        QFile::remove(entry.filePath());
    // Success is read from the disk through a new QFileInfo, because the given one may still hold
    // cached facts from before the removal.
    return !linkOrExists(QFileInfo(entry.filePath()));
}

} // namespace

// Keeps only a reference to the bridge, which therefore has to outlive this object.
PipInstaller::PipInstaller(PythonBridge &bridge, QString resourcesDir)
    : m_bridge(bridge)
    , m_resourcesDir(std::move(resourcesDir))
{
}

// Help needs no project and so comes before the project check; the steps after that check rely on
// a chosen project.
QString PipInstaller::pipCommand(const QStringList &arguments)
{
    if (arguments.isEmpty() || helpWords().contains(arguments.first()))
        return pipHelpText();
    if (!ProjectEnv::isProjectChosen())
        return refusalText();
    if (arguments.first() == u"uninstall")
        return pipUninstall(arguments.mid(1));

    // Has to be built before the calls below, which may activate an environment; after that the
    // note would come out empty.
    const QString note = venvCreationNote();
    const QString root = currentProjectRootPath();
    QStringList argv = arguments;
    // Other subcommands, such as list, go to pip as typed; pipSnippet still puts the environment's
    // folder on sys.path for them.
    if (pipFetchCommands().contains(arguments.first()))
        argv = pipArguments(arguments, activeSitePackagesPath(), root + u'/' + QLatin1StringView(CachePath));
    const QString output = note + m_bridge.run(pipSnippet(argv));

    // The log gets the typed arguments, not argv, and the output before any explanation is added
    // to it.
    const ProjectFiles files(root);
    files.makeFolder(u".vantle"_qs);
    files.write(QString::fromLatin1(LogPath), logText(arguments, output).toUtf8());
    return explainPipResult(output, arguments.first());
}

// Appends the project's options after the typed words: "install numpy" gains the target folder,
// --upgrade and the shared fetch options, "download numpy" only the shared ones, and "list" comes
// back unchanged.
QStringList PipInstaller::pipArguments(const QStringList &arguments, const QString &sitePackages,
                                       const QString &cacheFolder)
{
    QStringList argv = arguments;
    // value(0) gives an empty string for an empty list, where first() must not be called. Without
    // --upgrade, pip leaves a package folder that is already in the target as it was.
    if (arguments.value(0) == u"install")
        argv << u"--target"_qs << sitePackages << u"--upgrade"_qs;
    // pip knows no --target or --upgrade for download and wheel.
    if (pipFetchCommands().contains(arguments.value(0))) {
        // With ":all:" pip accepts no source package for any name, and --no-input keeps it from
        // waiting for an answer nobody can type.
        argv << u"--only-binary"_qs << u":all:"_qs << u"--cache-dir"_qs << cacheFolder << u"--no-input"_qs
             << u"--disable-pip-version-check"_qs;
    }
    return argv;
}

// Asks for the active name directly instead of through activeSitePackagesPath, so that showing
// help does not set up an environment.
QString PipInstaller::pipHelpText()
{
    const std::optional<QString> active = ProjectEnv::activeVenvName(currentProjectRoot());
    return u"pip — install ready-built packages into the active environment.\n\n"
           u"  pip install <package>      into the active environment\n"
           u"  pip install -r reqs.txt    from a requirements file\n"
           u"  pip uninstall <package>    remove it\n"
           u"  pip list                   what the active environment has\n"
           u"  pip freeze                 versions, for a requirements file\n\n"
           u"Active environment: "_qs
           + active.value_or(u"none — one will be created"_qs)
           + u"\n\nOnly ready-built packages (wheels) install: a package that would have to\n"
             u"be compiled from source cannot be installed here."_qs;
}

QString PipInstaller::refusalText()
{
    return u"No project is open, so there is nowhere to put an environment.\n\n"
           u"A folder nobody chose is not a project: packages would go somewhere you\n"
           u"did not pick, inside the app's own storage.\n\n"
           u"Open the Files tab and either:\n"
           u"  • New Project — name it and choose where it lives\n"
           u"  • Open Project — a folder you already have\n\n"
           u"Then run this again. A project that already has an environment comes\n"
           u"back with it active as soon as you open the folder."_qs;
}

// More than a getter: with no active environment it creates the default one and activates it. Call
// it only once a project is chosen and the path is really needed.
QString PipInstaller::activeSitePackagesPath()
{
    const QUrl root = currentProjectRoot();
    if (const std::optional<QString> active = ProjectEnv::activeVenvName(root))
        return sitePackagesOf(root.toLocalFile(), *active);
    const QString defaultName = QString::fromLatin1(ProjectEnv::DefaultName);
    const ProjectEnv::CreateResult created = ProjectEnv::createVenv(defaultName, root);
    // If creation fails, the path is worked out from the default name, so callers get a path
    // either way.
    const QString path = created.ok() ? created.sitePackages : sitePackagesOf(root.toLocalFile(), defaultName);
    ProjectEnv::activateVenv(defaultName, currentProjectRoot());
    return path;
}

// Makes the same test as activeSitePackagesPath, so text comes back just when that call is about
// to set up the default environment. This method only words the message, and is empty when an
// environment is active.
QString PipInstaller::venvCreationNote()
{
    const QUrl root = currentProjectRoot();
    if (ProjectEnv::activeVenvName(root))
        return {};
    return u"Created and activated .venv/ for this project.\n"_qs
           + ProjectEnv::storageWarning(QString::fromLatin1(ProjectEnv::DefaultName), root) + u"\n\n"_qs;
}

// Deletes matching entries by name, without asking pip or reading package metadata. Each name ends
// up in one of three lists, and only the lists that hold something get a line in the reply.
QString PipInstaller::pipUninstall(const QStringList &names)
{
    if (names.isEmpty())
        return u"Usage: pip uninstall <package>"_qs;
    QStringList removed;
    QStringList failed;
    QStringList missing;
    QFileInfoList entries;
    bool listed = false;
    for (const QString &name : names) {
        // Options such as -y are skipped; if nothing else was typed, the reply is empty.
        if (name.startsWith(u'-'))
            continue;
        if (!listed) {
            // Asked only for a real name: it may create and activate .venv.
            for (const QString &folder : versionFolders(activeSitePackagesPath()))
                entries += QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                      | QDir::NoDotAndDotDot);
            listed = true;
        }
        const QString key = folded(name);
        bool matched = false;
        bool allGone = true;
        for (const QFileInfo &entry : std::as_const(entries)) {
            // The listing is taken once for all names, so an entry may have gone with an earlier
            // name. For "foo foo" the first is reported as removed and the second as not
            // installed.
            if (!linkOrExists(QFileInfo(entry.filePath())) || !belongsTo(entry.fileName(), key))
                continue;
            matched = true;
            // removeEntry stands on the left of && so that it still runs after an earlier entry
            // has failed.
            allGone = removeEntry(entry) && allGone;
        }
        if (!matched)
            missing.append(name);
        else if (allGone)
            removed.append(name);
        else
            failed.append(name);
    }
    QStringList lines;
    if (!removed.isEmpty())
        lines.append(u"Removed: "_qs + removed.join(u", "_qs));
    if (!failed.isEmpty())
        lines.append(u"Could not remove: "_qs + failed.join(u", "_qs));
    if (!missing.isEmpty())
        lines.append(u"Not installed in this project: "_qs + missing.join(u", "_qs));
    return lines.join(u'\n');
}

// Gives nullopt when the resources, the PythonHome folder or a pip wheel is absent; pipSnippet
// turns that into an empty path, and the program then prints NotBundled.
std::optional<QString> PipInstaller::pipWheelPath() const
{
    const QString resources = m_resourcesDir.isEmpty() ? AppPaths::resourcesDir() : m_resourcesDir;
    if (resources.isEmpty() || !QFileInfo(resources + u"/PythonHome"_qs).isDir())
        return std::nullopt;
    const QString folder = resources + QLatin1StringView(WheelFolder);
    QStringList wheels;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(u"pip-") && name.endsWith(u".whl"))
            wheels.append(name);
    if (wheels.isEmpty())
        return std::nullopt;
    // Text order decides between several wheels: pip-24.2 is taken over pip-24.0.
    std::sort(wheels.begin(), wheels.end());
    return folder + u'/' + wheels.last();
}

// Empty lines get the spaces too. It lets a block of Python written at the left margin be nested
// inside a deeper one.
QString PipInstaller::indentLines(const QString &text, int spaces)
{
    const QString indent(spaces, u' ');
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line.prepend(indent);
    return lines.join(u'\n');
}

// Builds the whole Python program as text; asking for the site folder here may also set up the
// environment. The program saves sys.path and restores it in a finally block, so later code in the
// same interpreter does not keep the added folders. With VANTLE_LOCAL_SHELL set, python3.12 in the
// target path is replaced by the running version, for example python3.11. SystemExit is caught
// before BaseException, its parent class, so that an exit prints its code and not a traceback.
QString PipInstaller::pipSnippet(const QStringList &argv) const
{
    QStringList literals;
    // Quoting each argument as a Python literal keeps quotes, backslashes and line breaks from
    // changing the program around it.
    for (const QString &argument : argv)
        literals.append(PythonLiteral::escaped(argument));
    // Written at the left margin and indented by eight below, two levels deep inside else and try;
    // any other depth would be a Python syntax error.
    const QString siteLines = u"os.makedirs(_vantle_site, exist_ok=True)\n"
                              u"if _vantle_site not in sys.path:\n"
                              u"    sys.path.insert(0, _vantle_site)"_qs;
    // pip's messages go to both streams; the reply holds what went to stdout.
    return u"import sys, os\n"
           u"_vantle_saved_path = list(sys.path)\n"
           u"_vantle_wheel = "_qs
           + PythonLiteral::escaped(pipWheelPath().value_or(QString())) + u"\n_vantle_site = "_qs
           + PythonLiteral::escaped(activeSitePackagesPath()) + u"\n_vantle_argv = ["_qs + literals.join(u", "_qs)
           + u"]\n"
             u"if not _vantle_wheel or not os.path.isfile(_vantle_wheel):\n"
             u"    print(\""_qs
           + QLatin1StringView(NotBundled)
           + u"\")\n"
             u"else:\n"
             u"    try:\n"
             u"        if _vantle_wheel not in sys.path:\n"
             u"            sys.path.insert(0, _vantle_wheel)\n"_qs
           + indentLines(siteLines, 8)
           + u"\n"
             u"        if os.environ.get(\"VANTLE_LOCAL_SHELL\") and \"--target\" in _vantle_argv:\n"
             u"            _vantle_at = _vantle_argv.index(\"--target\") + 1\n"
             u"            if _vantle_at < len(_vantle_argv):\n"
             u"                _vantle_argv[_vantle_at] = _vantle_argv[_vantle_at].replace(\"python3.12\", "
             u"\"python%d.%d\" % sys.version_info[:2])\n"
             u"                os.makedirs(_vantle_argv[_vantle_at], exist_ok=True)\n"
             u"                if _vantle_argv[_vantle_at] not in sys.path:\n"
             u"                    sys.path.insert(0, _vantle_argv[_vantle_at])\n"
             u"        import contextlib, traceback\n"
             u"        try:\n"
             u"            from pip._internal.cli.main import main as _vantle_pip_main\n"
             u"            with contextlib.redirect_stderr(sys.stdout):\n"
             u"                _vantle_code = _vantle_pip_main(_vantle_argv)\n"
             u"            if _vantle_code:\n"
             u"                print(\"\\npip exited with code \" + str(_vantle_code))\n"
             u"        except SystemExit as _vantle_exit:\n"
             u"            if _vantle_exit.code:\n"
             u"                print(\"\\npip exited with code \" + str(_vantle_exit.code))\n"
             u"        except BaseException:\n"
             u"            traceback.print_exc(file=sys.stdout)\n"
             u"    finally:\n"
             u"        sys.path[:] = _vantle_saved_path"_qs;
}

// Recognises the outcome from pip's wording, not from an exit code, and only for install. Output
// that matches neither case comes back unchanged.
QString PipInstaller::explainPipResult(const QString &output, const QString &subcommand)
{
    if (subcommand != u"install")
        return output;
    const QString lower = output.toLower();
    // Tested before the success text, so output that holds both gets the failure explanation.
    if (lower.contains(u"only-binary") || lower.contains(u"no matching distribution")) {
        return output
               + u"\n\n── Why this failed ──────────────────────────────\n"
                 u"Only ready-built packages (wheels) install here. This one has no\n"
                 u"wheel for this computer's Python, so it would have to be compiled\n"
                 u"from source, and the installer never builds code on this computer.\n\n"
                 u"Options: look for an alternative that ships a wheel, or run it on a laptop\n"
                 u"through `remote run pip install …` if the companion is connected."_qs;
    }
    if (lower.contains(u"successfully installed")) {
        // The name is read after the run, when an environment made for this command is already the
        // active one; the default name is the fallback.
        const QString env = ProjectEnv::activeVenvName(currentProjectRoot())
                                .value_or(QString::fromLatin1(ProjectEnv::DefaultName));
        return output + u"\n\nInstalled into "_qs + env + u"/ — `python <file>` in this "_qs + u"project imports it while "_qs
               + env + u" is active."_qs;
    }
    return output;
}

// Masks each argument separately and joins them with spaces, so the line is for reading: an
// argument with a space in it is not quoted.
QString PipInstaller::logText(const QStringList &arguments, const QString &output)
{
    QStringList shown;
    for (const QString &argument : arguments)
        shown.append(maskedCredentials(argument));
    return u"$ pip "_qs + shown.join(u' ') + u"\n\n"_qs + output + u"\n"_qs;
}

// Replaces what stands between a scheme and the @ before the host: user:token@host becomes
// ••••••••@host, with the scheme kept through group 1.
QString PipInstaller::maskedCredentials(const QString &argument)
{
    static const QRegularExpression userInfo(u"([A-Za-z][A-Za-z0-9+.-]*://)[^/@\\s]+@"_qs);
    QString masked = argument;
    return masked.replace(userInfo, u"\\1"_qs + QString::fromUtf8(CredentialMask) + u"@"_qs);
}
