/*
 * Answers the words typed after `db`, either by editing the project's saved profiles or by running
 * SQL on one of them. A query goes from the profile's JSON, with its password added in memory,
 * through a small Python snippet to the bridge, and the printed output is turned into a card.
 * Profiles are loaded afresh by each subcommand that needs them, so no state is kept between
 * calls. Passwords are taken out of a profile before it is saved and put back only after that.
 */
#include "console/DatabaseCommand.h"

#include "console/DatabaseProfiles.h"
#include "console/DatabaseResultCard.h"
#include "project/ProjectFileReader.h"
#include "runtime/CardPage.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QFile>
#include <QJsonDocument>
#include <QStringDecoder>

namespace {

const QString DbCommandName = QStringLiteral("db");
const QString PasswordKey = QStringLiteral("password");

QString dbCard(const QString &output)
{
    return commandCard(DbCommandName, output);
}

QString kindText()
{
    return u"Kinds: "_qs + QString::fromLatin1(DatabaseProfiles::Kinds);
}

// The file's text when it lies inside the project (links followed) and reads as UTF-8.
std::optional<QString> readProjectFile(const QString &typed, const ConsolePathContext &context)
{
    // The typed path is resolved first because the folder check has to judge the path that is then
    // read, not the words the user typed.
    const QString path = resolveProjectPath(typed, context);
    if (!isInsideProjectFolder(path, context.projectRoot))
        return std::nullopt;
    // Bounded, and a FIFO or device is refused instead of waited on.
    ProjectFileReader::TextResult read
        = ProjectFileReader(ProjectFileReader::Kind::EditorText, context.projectRoot).readText(path);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.text);
}

} // namespace

QString DatabaseCommand::helpText()
{
    return QStringList{
        u"Network database commands:"_qs,
        u"  db add <name> kind=… host=… user=… password=… [port=…] [database=…] [ssl=true]"_qs,
        u"  db list                       show saved profiles"_qs,
        u"  db remove <name>              delete a profile"_qs,
        u"  db <name> \"SELECT …\"          run a single query (table result)"_qs,
        u"  db <name> file <path.sql>     run a .sql script (DDL/DML/DCL)"_qs,
        kindText(),
        u"(file execution is for SQL databases: postgres / mysql / sqlserver.)"_qs,
        u"(Profiles are saved to db.json, which is git-ignored.)"_qs,
    }
        .join(u'\n');
}

QString DatabaseCommand::addUsageText()
{
    return QStringList{
        u"Usage: db add <name> kind=<db> host=<h> user=<u> password=<p> [port=…] [database=…] [ssl=true]"_qs,
        u"Example:"_qs,
        u"  db add prod kind=postgres host=db.example.com user=app password=secret port=5432 database=shop ssl=true"_qs,
        kindText(),
    }
        .join(u'\n');
}

// The arguments are placed in the order kind, profile, SQL. Encoding them keeps quotes and line
// breaks in the SQL from ending the Python literal early.
QString DatabaseCommand::querySnippet(const QString &kind, const QString &profileJSON, const QString &sql)
{
    return u"import db_ios\ndb_ios.query("_qs + PythonLiteral::base64(kind) + u", "_qs
           + PythonLiteral::base64(profileJSON) + u", "_qs + PythonLiteral::base64(sql) + u')';
}

QString DatabaseCommand::scriptSnippet(const QString &kind, const QString &profileJSON, const QString &script)
{
    return u"import db_ios\ndb_ios.exec_script("_qs + PythonLiteral::base64(kind) + u", "_qs
           + PythonLiteral::base64(profileJSON) + u", "_qs + PythonLiteral::base64(script) + u')';
}

QString DatabaseCommand::run(PythonBridge &bridge, const QStringList &arguments, const ConsolePathContext &context)
{
    // A bare `db` has no first word and falls back to the help page, so the code below can rely on
    // at least one argument.
    const QString sub = arguments.value(0, u"help"_qs);
    if (sub == u"add")
        return add(arguments, context);
    if (sub == u"remove" || sub == u"rm")
        return remove(arguments, context);
    if (sub == u"help")
        return dbCard(helpText());
    // Subcommand words are matched before profile names, so a profile called "list" cannot be
    // queried by that name.
    const QJsonObject profiles = DatabaseProfiles::load(context.projectRoot);
    if (sub == u"list")
        return list(profiles);
    // With no profile saved, any other word gets the help page instead of an "Unknown profile"
    // answer.
    if (profiles.isEmpty())
        return dbCard(helpText());
    return runOnProfile(bridge, arguments, context);
}

QString DatabaseCommand::add(const QStringList &arguments, const ConsolePathContext &context)
{
    // The list still holds the word "add" itself, so three entries mean a name and at least one
    // key=value word.
    if (arguments.size() < 3)
        return dbCard(addUsageText());
    const QString name = arguments.at(1);
    QJsonObject profiles = DatabaseProfiles::load(context.projectRoot);
    // Starting from the saved entry makes a second add an update: `db add prod port=5433` changes
    // the port and keeps the other keys. An unknown name starts from an empty object.
    QJsonObject profile = profiles.value(name).toObject();
    for (const QString &word : arguments.mid(2)) {
        // The first equals sign splits the word, so "password=a=b" stores "a=b" under "password".
        // Words without one are skipped.
        const qsizetype equals = word.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString key = word.left(equals);
        profile.insert(key, DatabaseProfiles::convertValue(key, word.mid(equals + 1)));
    }
    // This looks at the merged profile, so an update need not repeat kind and host.
    if (!profile.contains(u"kind"_qs) || !profile.contains(u"host"_qs))
        return dbCard(u"A profile needs at least kind= and host=."_qs);

    // The password leaves the profile before the profile is put in the list, which keeps it out of
    // db.json. It is stored only after all words are merged because it is bound to the final kind,
    // host, port and user. If an update changes one of those without giving a password, the old
    // one is no longer attached.
    const QString password = DatabaseProfiles::text(profile, PasswordKey);
    if (!password.isEmpty()) {
        profile.remove(PasswordKey);
        DatabaseProfiles::storePassword(name, profile, password);
    }
    profiles.insert(name, profile);
    if (!DatabaseProfiles::save(context.projectRoot, profiles))
        return dbCard(u"Failed to write db.json."_qs);

    QString text = u"✓ Saved profile '"_qs + name + u"'  ("_qs + DatabaseProfiles::text(profile, u"kind"_qs, u"?"_qs)
                   + u" @ "_qs + DatabaseProfiles::text(profile, u"host"_qs) + u')';
    // This asks for the attached password, not for one typed just now, so an update that leaves
    // the binding intact still reports it.
    if (DatabaseProfiles::attachedPassword(name, profile))
        text += u"\n  password stored in Keychain"_qs;
    text += u"\nTest it:  db "_qs + name + u" \"SELECT 1\""_qs;
    return dbCard(text);
}

QString DatabaseCommand::remove(const QStringList &arguments, const ConsolePathContext &context)
{
    if (arguments.size() < 2)
        return dbCard(u"Usage: db remove <name>"_qs);
    const QString name = arguments.at(1);
    QJsonObject profiles = DatabaseProfiles::load(context.projectRoot);
    if (!profiles.contains(name))
        return dbCard(u"No profile '"_qs + name + u"'."_qs);
    profiles.remove(name);
    DatabaseProfiles::forgetPassword(name);
    DatabaseProfiles::save(context.projectRoot, profiles);
    return dbCard(u"✓ Removed profile '"_qs + name + u"' (and its Keychain secret)."_qs);
}

QString DatabaseCommand::profileLine(const QString &name, const QJsonObject &profile)
{
    // A password that was stored for a different host, port, user or kind also shows as missing
    // here, since it would not be attached.
    const QString marker
        = DatabaseProfiles::attachedPassword(name, profile) ? u"🔑 password set"_qs : u"⚠️ NO password"_qs;
    return u"  "_qs + name + u"  →  "_qs + DatabaseProfiles::text(profile, u"kind"_qs, u"?"_qs) + u"  "_qs
           + DatabaseProfiles::text(profile, u"host"_qs) + u"  user="_qs
           + DatabaseProfiles::text(profile, u"user"_qs, u"?"_qs) + u"  "_qs + marker;
}

QString DatabaseCommand::list(const QJsonObject &profiles)
{
    QStringList lines;
    for (auto it = profiles.begin(); it != profiles.end(); ++it)
        lines.append(profileLine(it.key(), it.value().toObject()));
    lines.sort();
    return dbCard(u"Connection profiles:\n"_qs + (lines.isEmpty() ? u"  (none)"_qs : lines.join(u'\n')));
}

QString DatabaseCommand::runOnProfile(PythonBridge &bridge, const QStringList &arguments,
                                      const ConsolePathContext &context)
{
    // run() has already answered an empty argument list, so the first entry exists.
    const QString name = arguments.at(0);
    QJsonObject profiles = DatabaseProfiles::load(context.projectRoot);
    if (!profiles.contains(name))
        return dbCard(u"Unknown profile '"_qs + name + u"'. Run 'db list'."_qs);
    const QStringList rest = arguments.mid(1);
    if (rest.isEmpty())
        return dbCard(u"Usage: db "_qs + name + u" \"<SQL or command>\"   |   db "_qs + name + u" file <path.sql>"_qs);

    QJsonObject profile = profiles.value(name).toObject();
    // A password written by hand into db.json is moved to the secret store on the profile's first
    // use, and the file is saved without it. This has to precede the lookup below, because the
    // move also records the binding that lets the password attach.
    if (DatabaseProfiles::movePasswordFromFile(name, profile)) {
        profiles.insert(name, profile);
        DatabaseProfiles::save(context.projectRoot, profiles);
    }
    // The password goes into the local copy only, after the save above, so it reaches the
    // runtime's JSON but not the file.
    if (const auto password = DatabaseProfiles::attachedPassword(name, profile))
        profile.insert(PasswordKey, *password);
    // A profile without a textual kind is treated as postgres, both for the runtime call and for
    // the card's heading.
    const QString kind = DatabaseProfiles::text(profile, u"kind"_qs, u"postgres"_qs);
    const QString profileJSON = QString::fromUtf8(QJsonDocument(profile).toJson(QJsonDocument::Compact));

    QString output;
    // The word is matched in any case, so `FILE` works too. A command whose first separate word is
    // "file" is therefore always taken as a script path.
    if (rest.first().toLower() == u"file") {
        if (rest.size() < 2)
            return dbCard(u"Usage: db "_qs + name + u" file <path.sql>"_qs);
        const QString path = rest.at(1);
        const std::optional<QString> script = readProjectFile(path, context);
        if (!script)
            return dbCard(u"Cannot read SQL file '"_qs + path
                          + u"'. Put the .sql file in the project and pass a path relative to it."_qs);
        // A script of nothing but blanks is answered here, without starting the runtime.
        if (script->trimmed().isEmpty())
            return dbCard(u"SQL file '"_qs + path + u"' is empty."_qs);
        output = bridge.run(scriptSnippet(kind, profileJSON, *script));
    } else {
        // Joining the words lets an unquoted query work: `db prod SELECT 1` sends "SELECT 1". A
        // quoted query is one word and keeps its inner spacing.
        output = bridge.run(querySnippet(kind, profileJSON, rest.join(u' ')));
    }
    return DatabaseResultCard::render(output, name, kind);
}
