#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>

#include <vector>

// The one place that decides the environment of every child process.
//
// The program never changes its own environment: HOME, TMPDIR, TERM and the
// working folder that the console holds "for the process" are kept here
// instead, and each child gets them from the builder for its kind:
//   - project-side children (the agent runtime, the console's shell fallback)
//     see the project as HOME; ZDOTDIR, GIT_CONFIG_GLOBAL and
//     PYTHONNOUSERSITE keep a cloned project's dot-files from running;
//   - the user's own tools (git, gh) and the integrated terminal's shell
//     keep the real home so that their identity, sign-in and start-up files
//     are the user's, never ones the project brings along.
// Everything here is thread-safe.
class ChildEnvironment
{
public:
    static constexpr auto TermValue = "xterm-256color";

    // --- values the console sets for the process ---

    // The HOME of project-side children (the console anchors it to the
    // project root whenever the project changes). Empty: not anchored yet,
    // and children get the current project root.
    static void setProjectHome(const QString &folder);
    static QString projectHome();

    // The console's current directory, shared by every conversation.
    // Empty: not set yet, workingFolder() then answers the anchored project
    // home or, failing that, the current project root.
    static void setWorkingFolder(const QString &folder);
    static QString workingFolder();

    // The primary on-device model's context size, set on every build of the
    // model host's backends: children started afterwards get it as
    // EDGE_CONTEXT_TOKENS. 0: not set yet, and children get none.
    static constexpr auto EdgeContextTokensName = "EDGE_CONTEXT_TOKENS";
    static void setEdgeContextTokens(int tokens);
    static int edgeContextTokens();

    // --- fixed facts, captured once ---

    // The user's real home folder, as it was when the program started.
    static QString realHome();
    // The system's temporary folder, as it was when the program started.
    static QString tempFolder();
    // The git configuration file of the real home that git reads as global.
    static QString realGitConfig();

    // --- builders ---

    // A project-side child: HOME is `home` when given, else projectHome(),
    // else the current project root.
    static QProcessEnvironment forProjectChild(const QString &home = {});
    // The agent runtime: a project-side child without PYTHONPATH, with the
    // runtime's own variables (VANTLE_AGENT_DIR, VANTLE_LOCAL_SHELL,
    // PYTHONDONTWRITEBYTECODE, PYTHONUNBUFFERED).
    static QProcessEnvironment forAgentRuntime(const QString &agentDir, const QString &home = {});
    // git, gh and other tools of the user: the real HOME.
    static QProcessEnvironment forUserTool();
    // The integrated terminal's shell at `shellPath`, as "NAME=value"
    // entries in this order: TERM, COLORTERM, LANG, then LOGNAME, USER,
    // DISPLAY, LC_TYPE as the program has them, and the real HOME. Nothing
    // else of the program's environment, except that zsh keeps the user's
    // ZDOTDIR and other shells, started without a login, get the program's
    // PATH since no profile builds one for them.
    static std::vector<QByteArray> forTerminal(const QString &shellPath);

    // "NAME=value" entries for exec-style launches.
    static std::vector<QByteArray> toEntries(const QProcessEnvironment &environment);

    // Forgets the console's values (tests only).
    static void resetForTesting();
};
