/*
 * Combines the program's environment with three process-wide values to make the environment a
 * child starts with. Setters and getters pass through storeValue() and storedValue(), which hold
 * one mutex for a single field, while workingFolder() and resetForTesting() take it themselves to
 * handle several fields at once. forAgentRuntime() adds to what forProjectChild() returns;
 * forUserTool() and forTerminal() start over and put the real home in HOME. The builders return
 * values of their own, so a folder or token count stored later does not reach an environment
 * already built.
 */
#include "project/ChildEnvironment.h"

#include "platform/AppPaths.h"
#include "project/ProjectRoot.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The mutex guards the three fields below it. No reference to a field may outlive the lock, which
// is why readers get copies.
struct ConsoleValues
{
    QMutex mutex;
    QString projectHome;
    QString workingFolder;
    int edgeContextTokens = 0;
};

ConsoleValues &consoleValues()
{
    // Constructed on the first call, which C++ makes thread-safe, so the order in which static
    // objects start up does not matter.
    static ConsoleValues values;
    return values;
}

// One value written or read under the lock.
template<typename T>
void storeValue(T ConsoleValues::*member, const T &value)
{
    ConsoleValues &values = consoleValues();
    QMutexLocker lock(&values.mutex);
    values.*member = value;
}

template<typename T>
T storedValue(T ConsoleValues::*member)
{
    ConsoleValues &values = consoleValues();
    QMutexLocker lock(&values.mutex);
    // The copy is made before the lock's destructor runs, so a concurrent storeValue() cannot
    // change it halfway.
    return values.*member;
}

// Settings that make a project-side child read the user's own dot-files
// rather than ones a cloned project might bring along.
void shieldFromProjectDotFiles(QProcessEnvironment &env)
{
    // These three replace whatever the program inherited; the two further down yield to a value
    // that is already set.
    env.insert(QStringLiteral("TMPDIR"), ChildEnvironment::tempFolder());
    env.insert(QStringLiteral("TERM"), QString::fromLatin1(ChildEnvironment::TermValue));
    env.insert(QStringLiteral("PYTHONNOUSERSITE"), QStringLiteral("1"));
    // A ZDOTDIR or GIT_CONFIG_GLOBAL the user set already points at their own
    // files; otherwise they are the real home's.
    if (env.value(QStringLiteral("ZDOTDIR")).isEmpty())
        env.insert(QStringLiteral("ZDOTDIR"), ChildEnvironment::realHome());
    // value() gives an empty string both for an unset name and for one set to nothing, so both
    // cases get the default.
    if (env.value(QStringLiteral("GIT_CONFIG_GLOBAL")).isEmpty())
        env.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), ChildEnvironment::realGitConfig());
}

// What the program hands on to every child besides the environment it was
// started with.
void addProgramValues(QProcessEnvironment &env)
{
    // A count of 4096 is passed as the text "4096"; zero or less inserts nothing.
    const int tokens = ChildEnvironment::edgeContextTokens();
    if (tokens > 0)
        env.insert(QString::fromLatin1(ChildEnvironment::EdgeContextTokensName), QString::number(tokens));
}

} // namespace

void ChildEnvironment::setProjectHome(const QString &folder)
{
    storeValue(&ConsoleValues::projectHome, folder);
}

QString ChildEnvironment::projectHome()
{
    return storedValue(&ConsoleValues::projectHome);
}

void ChildEnvironment::setWorkingFolder(const QString &folder)
{
    storeValue(&ConsoleValues::workingFolder, folder);
}

QString ChildEnvironment::workingFolder()
{
    // Both fields are read under one lock, so the answer comes from a single state of the two.
    // Calling projectHome() in here would lock the non-recursive mutex twice and hang.
    ConsoleValues &values = consoleValues();
    QMutexLocker lock(&values.mutex);
    if (!values.workingFolder.isEmpty())
        return values.workingFolder;
    if (!values.projectHome.isEmpty())
        return values.projectHome;
    // Released first so that the mutex is not held while code outside this class runs.
    lock.unlock();
    return currentProjectRootPath();
}

void ChildEnvironment::setEdgeContextTokens(int tokens)
{
    storeValue(&ConsoleValues::edgeContextTokens, tokens);
}

int ChildEnvironment::edgeContextTokens()
{
    return storedValue(&ConsoleValues::edgeContextTokens);
}

QString ChildEnvironment::realHome()
{
    return AppPaths::homeDir();
}

QString ChildEnvironment::tempFolder()
{
    // The first call fixes the folder for the rest of the run.
    static const QString folder = QDir::tempPath();
    return folder;
}

QString ChildEnvironment::realGitConfig()
{
    const QString home = realHome();
    const QString classic = home + QStringLiteral("/.gitconfig");
    if (QFileInfo::exists(classic))
        return classic;
    // git's XDG location, used when the classic file is absent.
    QString xdgConfig = QProcessEnvironment::systemEnvironment().value(QStringLiteral("XDG_CONFIG_HOME"));
    if (xdgConfig.isEmpty())
        xdgConfig = home + QStringLiteral("/.config");
    const QString xdg = xdgConfig + QStringLiteral("/git/config");
    // With neither file present the classic path is still returned, so callers get a path under
    // the real home and not an empty string.
    return QFileInfo::exists(xdg) ? xdg : classic;
}

QProcessEnvironment ChildEnvironment::forProjectChild(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString childHome = home.isEmpty() ? projectHome() : home;
    if (childHome.isEmpty())
        childHome = currentProjectRootPath();
    // With HOME naming the project, zsh and git would look for their dot-files there, so the
    // shielding has to accompany this line.
    env.insert(QStringLiteral("HOME"), childHome);
    shieldFromProjectDotFiles(env);
    addProgramValues(env);
    return env;
}

QProcessEnvironment ChildEnvironment::forAgentRuntime(const QString &agentDir, const QString &home)
{
    QProcessEnvironment env = forProjectChild(home);
    // An inherited PYTHONPATH would add the user's folders to the runtime's module search.
    env.remove(QStringLiteral("PYTHONPATH"));
    env.insert(QStringLiteral("VANTLE_AGENT_DIR"), agentDir);
    env.insert(QStringLiteral("VANTLE_LOCAL_SHELL"), QStringLiteral("1"));
    // Keeps Python from leaving __pycache__ folders beside the modules it imports.
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // Output reaches a pipe as it is written instead of waiting for a full buffer.
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    return env;
}

QProcessEnvironment ChildEnvironment::forUserTool()
{
    // Not based on forProjectChild(): that would bring in its ZDOTDIR, GIT_CONFIG_GLOBAL and
    // PYTHONNOUSERSITE settings, which a user's tool should only have if the user set them.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), realHome());
    env.insert(QStringLiteral("TMPDIR"), tempFolder());
    env.insert(QStringLiteral("TERM"), QString::fromLatin1(TermValue));
    addProgramValues(env);
    return env;
}

std::vector<QByteArray> ChildEnvironment::forTerminal(const QString &shellPath)
{
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    std::vector<QByteArray> entries{"TERM=" + QByteArray(TermValue), "COLORTERM=truecolor", "LANG=en_US.UTF-8"};
    const auto add = [&entries](const char *name, const QString &value) {
        if (!value.contains(QChar(0)))
            entries.push_back(QByteArray(name) + '=' + value.toLocal8Bit());
    };
    for (const char *name : {"LOGNAME", "USER", "DISPLAY", "LC_TYPE"}) {
        const QString key = QString::fromLatin1(name);
        // An unset name is left out, while one set to nothing is passed on as "NAME=".
        if (own.contains(key))
            add(name, own.value(key));
    }
    // The shell is the user's own: their start-up files, history and git
    // identity. The project is only the folder it starts in.
    add("HOME", realHome());
    // Only the last path component counts: "/bin/zsh" matches, "/opt/zsh/bin/fish" does not.
    if (QFileInfo(shellPath).fileName() == u"zsh") {
        const QString zdotdir = own.value(QStringLiteral("ZDOTDIR"));
        add("ZDOTDIR", zdotdir.isEmpty() ? realHome() : zdotdir);
    } else if (own.contains(QStringLiteral("PATH"))) {
        add("PATH", own.value(QStringLiteral("PATH")));
    }
    return entries;
}

std::vector<QByteArray> ChildEnvironment::toEntries(const QProcessEnvironment &environment)
{
    std::vector<QByteArray> entries;
    const QStringList keys = environment.keys();
    entries.reserve(size_t(keys.size()));
    // A name "A=B" with value "c" would be read back as "A" with value "B=c", and a NUL would end
    // the C string early, so such entries are dropped whole.
    for (const QString &key : keys) {
        // A name with "=" or a NUL anywhere cannot be passed on intact.
        if (key.isEmpty() || key.contains(QLatin1Char('=')) || key.contains(QChar(0)))
            continue;
        const QString value = environment.value(key);
        if (value.contains(QChar(0)))
            continue;
        entries.push_back(key.toLocal8Bit() + '=' + value.toLocal8Bit());
    }
    return entries;
}

void ChildEnvironment::resetForTesting()
{
    ConsoleValues &values = consoleValues();
    QMutexLocker lock(&values.mutex);
    values.projectHome.clear();
    values.workingFolder.clear();
    values.edgeContextTokens = 0;
}
