#include "workspace/GitOverrides.h"

#include "project/ChildEnvironment.h"
#include "workspace/GitProcess.h"
#include "workspace/GitWorkTree.h"

#include <QHash>
#include <QProcess>

namespace {

// A setting that names a program, or decides whether one runs.
struct ProgramSetting
{
    const char *section;
    // Empty: the setting has no subsection; "*": any subsection.
    const char *subsection;
    const char *variable;
    // Used when the user has no value of their own.
    const char *harmless;
    // Overridden even where the repository does not set it.
    bool always = false;
    // A list that an empty value starts afresh (credential helpers).
    bool list = false;
    // A path that git takes relative to the work tree when it is not
    // absolute: the user's own value is kept only when it leads elsewhere.
    bool path = false;
};

constexpr ProgramSetting ProgramSettings[] = {
    {"core", "", "fsmonitor", "false", true, false, true},
    {"core", "", "hookspath", "/dev/null", true, false, true},
    {"core", "", "pager", "cat", true},
    {"core", "", "askpass", "", true},
    {"credential", "", "helper", "", true, true},
    {"protocol", "ext", "allow", "never", true},
    {"credential", "*", "helper", "", false, true},
    {"core", "", "sshcommand", "ssh"},
    {"core", "", "editor", ":"},
    {"sequence", "", "editor", ":"},
    {"filter", "*", "clean", "cat"},
    {"filter", "*", "smudge", "cat"},
    // An empty process fails to start and the filter is skipped, as it is
    // not required.
    {"filter", "*", "process", ""},
    {"filter", "*", "required", "false"},
    {"diff", "*", "textconv", "cat"},
    {"remote", "*", "uploadpack", "git-upload-pack"},
    {"remote", "*", "receivepack", "git-receive-pack"},
    {"gpg", "", "program", "gpg"},
    {"gpg", "openpgp", "program", "gpg"},
    {"gpg", "x509", "program", "gpgsm"},
    {"gpg", "ssh", "program", "ssh-keygen"},
    {"gpg", "ssh", "defaultkeycommand", ""},
    // Signing runs the user's signing program; whether it runs is theirs to say.
    {"commit", "", "gpgsign", "false"},
    {"tag", "", "gpgsign", "false"},
    {"push", "", "gpgsign", "false"},
};

// A key as git lists it: section and variable in lower case, the
// subsection (between the first and the last dot) as written.
struct KeyParts
{
    QString section;
    QString subsection;
    QString variable;
};

KeyParts split(const QString &key)
{
    const qsizetype first = key.indexOf(u'.');
    const qsizetype last = key.lastIndexOf(u'.');
    if (first < 0)
        return {key.toLower(), {}, {}};
    return {key.left(first).toLower(), first == last ? QString() : key.mid(first + 1, last - first - 1),
            key.mid(last + 1).toLower()};
}

const ProgramSetting *programSetting(const KeyParts &key)
{
    for (const ProgramSetting &setting : ProgramSettings) {
        if (key.section != QLatin1String(setting.section) || key.variable != QLatin1String(setting.variable))
            continue;
        const QLatin1String subsection(setting.subsection);
        if (subsection == QLatin1String("*") ? !key.subsection.isEmpty() : key.subsection == subsection)
            return &setting;
    }
    return nullptr;
}

QString keyOf(const ProgramSetting &setting)
{
    const QString subsection = QLatin1String(setting.subsection);
    return QLatin1String(setting.section) + u'.' + (subsection.isEmpty() ? QString() : subsection + u'.')
           + QLatin1String(setting.variable);
}

// Configuration the repository brought along, as opposed to the user's own
// (system, global, and the command scope of their environment).
bool isRepositoryScope(const QByteArray &scope)
{
    return scope == "local" || scope == "worktree";
}

struct Listing
{
    // Keys the repository sets, in the order first seen.
    QStringList repositoryKeys;
    // The user's values per key, in the order git applies them.
    QHash<QString, QStringList> userValues;
};

Listing parse(const QByteArray &listing)
{
    Listing parsed;
    const QList<QByteArray> fields = listing.split('\0');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QByteArray &scope = fields.at(i);
        const QByteArray &entry = fields.at(i + 1);
        const qsizetype newline = entry.indexOf('\n');
        const KeyParts parts = split(QString::fromUtf8(newline < 0 ? entry : entry.left(newline)));
        const QString key = parts.section + u'.' + (parts.subsection.isEmpty() ? QString() : parts.subsection + u'.')
                            + parts.variable;
        if (isRepositoryScope(scope)) {
            if (!parsed.repositoryKeys.contains(key))
                parsed.repositoryKeys.append(key);
        } else {
            // A key without a value is true.
            parsed.userValues[key].append(newline < 0 ? QStringLiteral("true")
                                                      : QString::fromUtf8(entry.mid(newline + 1)));
        }
    }
    return parsed;
}

// A value that cannot name a file inside the project: a Boolean, an
// absolute path or one in the home folder.
bool leadsOutsideTheProject(const QString &value)
{
    static const QStringList booleans{QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("yes"),
                                      QStringLiteral("no"),   QStringLiteral("on"),    QStringLiteral("off"),
                                      QStringLiteral("1"),    QStringLiteral("0")};
    return value.startsWith(u'/') || value.startsWith(u'~') || booleans.contains(value.toLower());
}

void addOverride(QList<GitOverrides::Entry> &entries, const QString &key, const ProgramSetting &setting,
                 const Listing &listing)
{
    QStringList own = listing.userValues.value(key);
    if (setting.path && !own.isEmpty() && !leadsOutsideTheProject(own.last()))
        own.clear();
    if (setting.list) {
        entries.append({key, QString()});
        for (const QString &value : own)
            entries.append({key, value});
        return;
    }
    entries.append({key, own.isEmpty() ? QString::fromLatin1(setting.harmless) : own.last()});
}

} // namespace

GitOverrides GitOverrides::fromConfigListing(const QByteArray &listing)
{
    const Listing parsed = parse(listing);
    GitOverrides overrides;
    for (const ProgramSetting &setting : ProgramSettings) {
        if (setting.always)
            addOverride(overrides.m_entries, keyOf(setting), setting, parsed);
    }
    for (const QString &key : parsed.repositoryKeys) {
        const ProgramSetting *setting = programSetting(split(key));
        if (setting && !setting->always)
            addOverride(overrides.m_entries, key, *setting, parsed);
    }
    return overrides;
}

QProcessEnvironment GitOverrides::listingEnvironment()
{
    QProcessEnvironment environment = ChildEnvironment::forUserTool();
    GitWorkTree::clearInherited(environment);
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    return environment;
}

GitOverrides GitOverrides::forFolder(const QString &git, const QString &folder)
{
    return forWorkTree(git, GitWorkTree::forProject(git, folder));
}

GitOverrides GitOverrides::forWorkTree(const QString &git, const GitWorkTree &where, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    // A refused repository's configuration is not read at all.
    if (!where.usable())
        return fromConfigListing({});
    QProcess process;
    process.setProgram(git);
    process.setArguments(QStringList{QStringLiteral("-C"), where.workTree()} + where.options()
                         + QStringList{QStringLiteral("--no-pager"), QStringLiteral("config"), QStringLiteral("--list"),
                                       QStringLiteral("--show-scope"), QStringLiteral("-z")});
    QProcessEnvironment environment = listingEnvironment();
    where.applyTo(environment);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    const GitProcess::Outcome outcome = GitProcess::runBounded(process);
    if (timedOut)
        *timedOut = outcome == GitProcess::Outcome::timedOut;
    if (outcome != GitProcess::Outcome::finished)
        return fromConfigListing({});
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fromConfigListing({});
    return fromConfigListing(process.readAllStandardOutput());
}

QStringList GitOverrides::globalOptions() const
{
    QStringList options{QStringLiteral("--no-pager")};
    for (const auto &[key, value] : m_entries) {
        // git splits "-c" at the first "="; such a key goes only through
        // the environment.
        if (key.contains(u'='))
            continue;
        options << QStringLiteral("-c") << key + u'=' + value;
    }
    return options;
}

QStringList GitOverrides::guardedSubcommand(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return arguments;
    const QString &subcommand = arguments.first();
    QStringList guards;
    // Only a dirty submodule would make git run inside the submodule's own
    // repository, under that repository's configuration.
    if (subcommand == u"status")
        guards << QStringLiteral("--ignore-submodules=dirty");
    if (subcommand == u"diff" || subcommand == u"log" || subcommand == u"show")
        guards << QStringLiteral("--no-ext-diff") << QStringLiteral("--no-textconv")
               << QStringLiteral("--ignore-submodules=dirty");
    return QStringList{subcommand} + guards + arguments.mid(1);
}

void GitOverrides::applyTo(QProcessEnvironment &environment) const
{
    environment.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    environment.insert(QStringLiteral("GIT_PAGER"), QStringLiteral("cat"));
    bool counted = false;
    int count = environment.value(QStringLiteral("GIT_CONFIG_COUNT")).toInt(&counted);
    if (!counted || count < 0)
        count = 0;
    for (const auto &[key, value] : m_entries) {
        environment.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(count), key);
        environment.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(count), value);
        ++count;
    }
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(count));
}

QProcessEnvironment GitOverrides::environment() const
{
    QProcessEnvironment environment = ChildEnvironment::forUserTool();
    GitWorkTree::clearInherited(environment);
    applyTo(environment);
    return environment;
}
