/*
 * Answers the console's environment commands by sorting the typed words and handing the work to
 * ProjectEnv. The project root is read once at the start of a command and passed to each call, so
 * one command works on one project throughout. For activation, a folder counts as an environment
 * when its name passes ProjectEnv's check and it holds pyvenv.cfg. Failures come back as text for
 * the user.
 */
#include "console/EnvironmentCommands.h"

#include "project/ProjectRoot.h"

#include "project/ProjectEnv.h"

#include <QFileInfo>

namespace EnvironmentCommands {

QString noProjectText()
{
    return QStringList{
        u"No project is open, so there is nowhere to put an environment."_qs,
        QString(),
        u"A folder nobody chose is not a project: packages would go somewhere you"_qs,
        u"did not pick, and the app's own storage is erased when VantleAgent is"_qs,
        u"deleted or reinstalled."_qs,
        QString(),
        u"Open the Files tab and either:"_qs,
        u"  • New Project — name it and choose where it lives"_qs,
        u"  • Open Project — a folder you already have"_qs,
        QString(),
        u"Then run this again. A project that already has an environment comes"_qs,
        u"back with it active as soon as you open the folder."_qs,
    }
        .join(u'\n');
}

namespace {

bool isEnvironment(const QString &name, const QUrl &root)
{
    // The name is checked before it is joined to a path, so a rejected name does not reach the
    // disk test.
    return ProjectEnv::isEnvironmentName(name)
           && QFileInfo::exists(root.toLocalFile() + u'/' + name + u"/pyvenv.cfg"_qs);
}

QString activated(const QString &name)
{
    return u"Activated "_qs + name + u". `python` and `pip` now use it."_qs;
}

// Creates and activates; `full` adds the closing install sentence and the
// system's reason on failure.
QString create(const QString &name, const QUrl &root, bool full)
{
    const ProjectEnv::CreateResult result = ProjectEnv::createVenv(name, root);
    // This case is taken out before the general failure, so the user gets the steps for opening a
    // project and not just an error.
    if (result.failure == ProjectEnv::CreateFailure::NoProjectOpen)
        return noProjectText();
    if (!result.ok()) {
        if (full)
            return u"Could not create "_qs + name + u"/ here: "_qs + result.errorText;
        return u"Could not create "_qs + name + u"/."_qs;
    }
    ProjectEnv::activateVenv(name, root);
    QString text = u"Created "_qs + name + u"/ and activated it.\n\n"_qs + ProjectEnv::storageWarning(name, root);
    if (full)
        text += u"\n\nInstall into it with `pip install <package>`. Leave it with `deactivate`."_qs;
    return text;
}

} // namespace

QString venv(const QStringList &arguments)
{
    const QUrl root = currentProjectRoot();
    // A bare `venv` reads as `status`, and a missing second word as the default name, so `venv
    // remove` alone targets the default environment.
    const QString sub = arguments.value(0, u"status"_qs);
    const QString name = arguments.value(1, QString::fromLatin1(ProjectEnv::DefaultName));
    if (sub == u"create" || sub == u"new")
        return create(name, root, true);
    if (sub == u"activate" || sub == u"use") {
        if (isEnvironment(name, root) && ProjectEnv::activateVenv(name, root))
            return activated(name);
        return name + u"/ is not an environment. `venv create "_qs + name + u"` makes it."_qs;
    }
    if (sub == u"deactivate") {
        // The name is fetched before the deactivation because the answer still needs it
        // afterwards.
        const auto active = ProjectEnv::activeVenvName(root);
        if (!active)
            return u"No environment is active."_qs;
        ProjectEnv::deactivateVenv(root);
        return u"Deactivated "_qs + *active + u'.';
    }
    if (sub == u"remove" || sub == u"delete" || sub == u"rm") {
        if (ProjectEnv::deleteVenv(name, root))
            return u"Removed "_qs + name + u"/ and everything installed in it."_qs;
        return name + u"/ is not an environment in this project."_qs;
    }
    // A leading dash marks a flag, not a name, so `venv --help` shows the status instead of trying
    // to create `--help`.
    if (sub == u"list" || sub == u"ls" || sub == u"status" || sub.startsWith(u'-'))
        return ProjectEnv::venvStatusText(root);
    // Another first word is itself the name: `venv env3` passes `env3` to create and gets the
    // short texts. An environment named like a subcommand needs the long form, as in `venv create
    // list`.
    return create(sub, root, false);
}

QString source(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return u"Usage: source <env>/bin/activate"_qs;
    const QString typed = arguments.first();
    QString name = typed;
    // An activate ending is cut, then a trailing slash, then a leading `./`:
    // `./env3/bin/activate.fish` becomes `./env3` and then `env3`. A bare `env3/` ends up the
    // same, so the script itself need not be named.
    for (const QString &ending : {u"/bin/activate"_qs, u"/bin/activate.fish"_qs, u"/bin/activate.csh"_qs}) {
        if (name.endsWith(ending))
            name.chop(ending.size());
    }
    if (name.endsWith(u'/'))
        name.chop(1);
    if (name.startsWith(u"./"))
        name.remove(0, 2);
    const QUrl root = currentProjectRoot();
    if (isEnvironment(name, root) && ProjectEnv::activateVenv(name, root))
        return activated(name);
    return typed + u" is not an environment in this project.\n\n`venv` lists what is here; `python -m venv "_qs + name
           + u"` creates it.\nOnly activate scripts can be sourced — there is no shell to run other scripts in."_qs;
}

QString deactivate()
{
    const QUrl root = currentProjectRoot();
    const auto active = ProjectEnv::activeVenvName(root);
    if (!active)
        return u"No environment is active."_qs;
    ProjectEnv::deactivateVenv(root);
    return u"Deactivated "_qs + *active + u". `python` and `pip` now use the app's own packages."_qs;
}

} // namespace EnvironmentCommands
