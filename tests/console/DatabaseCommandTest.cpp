/*
 * These tests run `db` lines through the console dispatcher and check the reply card, the files
 * left in the project and what reached the fake runtime. Profiles live in the project's db.json,
 * while passwords go to the secret store under "db.secret." and the profile name. A query or
 * script reads the profile, adds the password if it still belongs to that profile, and sends kind,
 * profile JSON and SQL to db_ios as base64. The reply is searched for a result or error marker,
 * which becomes a table or a message. Most tests therefore add a profile first, then set the
 * runtime's answer, then run the line.
 */
#include "DispatcherTestSupport.h"

#include "console/DatabaseProfiles.h"
#include "platform/UserDefaults.h"
#include "secrets/SecretStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vantle::test {
namespace {

// `db` against a temporary project and the fake runtime's db_ios module.
class DatabaseCommandTest : public DispatcherTest
{
protected:
    void TearDown() override
    {
        // Passwords are stored outside the temporary project and would reach the next test. A test
        // that saves one under another profile name must add that name here.
        for (const QString &name : {u"prod"_qs, u"pg"_qs, u"cache"_qs, u"dev"_qs})
            DatabaseProfiles::forgetPassword(name);
        DispatcherTest::TearDown();
    }

    // Text that is not valid JSON, or whose top level is an array, reads as an empty object.
    QJsonObject dbFile() const { return QJsonDocument::fromJson(project.read(u"db.json"_qs)).object(); }

    // The decoded arguments of the last call of db_ios.<function>.
    QStringList lastCall(const QString &function) const
    {
        const QList<QJsonObject> calls = runtime.calls(u"db_ios"_qs, function);
        // Without a call the list is empty. Callers read it with value(), which then gives an
        // empty string, so a missing call shows up as a failed comparison and not as a crash.
        if (calls.isEmpty())
            return {};
        QStringList decoded;
        for (const QJsonValue &arg : calls.last().value(u"args"_qs).toArray())
            decoded.append(QString::fromUtf8(QByteArray::fromBase64(arg.toString().toLatin1())));
        return decoded;
    }
    // The table card's header line.
    static QString tableHeader(const QString &page)
    {
        const QString open = u"<div class='hd'>"_qs;
        const qsizetype start = page.indexOf(open);
        // The opening tag is 16 characters long. Found at 10, with the closing tag at 40, it gives
        // the 40 - 10 - 16 = 14 characters from position 26.
        return start < 0 ? QString()
                         : page.mid(start + open.size(), page.indexOf(u"</div>"_qs, start) - start - open.size());
    }
    QJsonObject sentProfile() const
    {
        // In a query's arguments 0 is the kind, 1 the profile as JSON and 2 the SQL.
        return QJsonDocument::fromJson(lastCall(u"query"_qs).value(1).toUtf8()).object();
    }
};

TEST_F(DatabaseCommandTest, help_list_and_usage_cards)
{
    const QString help = runPlain(u"db"_qs);
    EXPECT_TRUE(help.startsWith(u"Network database commands:\n  db add <name> kind=… host=…"_qs)) << help.toStdString();
    EXPECT_TRUE(help.endsWith(u"(Profiles are saved to db.json, which is git-ignored.)"_qs));
    EXPECT_EQ(runPlain(u"db help"_qs), help);
    // Without profiles any other word is answered with help too.
    EXPECT_EQ(runPlain(u"db prod"_qs), help);
    EXPECT_EQ(runPlain(u"db list"_qs), u"Connection profiles:\n  (none)"_qs);

    const QString usage = runPlain(u"db add prod"_qs);
    EXPECT_TRUE(usage.startsWith(u"Usage: db add <name> kind=<db> host=<h>"_qs));
    EXPECT_TRUE(usage.endsWith(u"\nKinds: postgres mysql mariadb sqlserver mongodb redis neo4j"_qs));
    EXPECT_EQ(runPlain(u"db add prod kind=postgres"_qs), u"A profile needs at least kind= and host=."_qs);
    // Neither the usage card nor the incomplete profile may leave a file behind.
    EXPECT_FALSE(project.exists(u"db.json"_qs));

    EXPECT_EQ(runPlain(u"db remove"_qs), u"Usage: db remove <name>"_qs);
    EXPECT_EQ(runPlain(u"db rm ghost"_qs), u"No profile 'ghost'."_qs);
    // From here on a profile exists, so an unknown name gets its own message where `db prod` above
    // was answered with help.
    ASSERT_TRUE(runPlain(u"db add dev kind=mysql host=localhost"_qs).startsWith(u"✓ Saved profile 'dev'"_qs));
    EXPECT_EQ(runPlain(u"db ghost x"_qs), u"Unknown profile 'ghost'. Run 'db list'."_qs);
    EXPECT_EQ(runPlain(u"db dev"_qs), u"Usage: db dev \"<SQL or command>\"   |   db dev file <path.sql>"_qs);
    // The word "file" is recognised in any letter case; without a path it gives the usage and is
    // not run as SQL.
    EXPECT_EQ(runPlain(u"db dev FILE"_qs), u"Usage: db dev file <path.sql>"_qs);
    EXPECT_TRUE(runtime.calls(u"db_ios"_qs).isEmpty());
}

TEST_F(DatabaseCommandTest, add_converts_values_merges_and_moves_the_password_to_the_secret_store)
{
    const QString saved
        = runPlain(u"db add prod kind=postgres host=dbhost user=app password=hunter2 port=5432 ssl=TRUE"_qs);
    EXPECT_EQ(saved, u"✓ Saved profile 'prod'  (postgres @ dbhost)\n  password stored in Keychain\n"
                     "Test it:  db prod \"SELECT 1\""_qs);
    EXPECT_FALSE(project.read(u"db.json"_qs).contains("hunter2"));
    EXPECT_EQ(readSecret(u"db.secret.prod"_qs), u"hunter2"_qs);
    // Splitting into lines makes this a whole-line match, so a longer entry that merely contains
    // the name would not pass.
    EXPECT_TRUE(project.read(u".gitignore"_qs).split('\n').contains("db.json"));

    // Merging keeps the keys not given; values convert by their key.
    struct Case
    {
        QString words;
        QString key;
        QJsonValue stored;
    };
    // Each case adds to the same profile, so the order matters for what follows. A port is stored
    // as a number only if the whole text is one that fits: "5432x" and the 20-digit value stay
    // text. For ssl, "1" and "TRUE" mean true and "yes" means false.
    const QList<Case> cases{
        {u"port=6543"_qs, u"port"_qs, 6543},
        {u"port=+12"_qs, u"port"_qs, 12},
        {u"port=5432x"_qs, u"port"_qs, u"5432x"_qs},
        {u"port=99999999999999999999"_qs, u"port"_qs, u"99999999999999999999"_qs},
        {u"ssl=1"_qs, u"ssl"_qs, true},
        {u"ssl=yes"_qs, u"ssl"_qs, false},
        {u"srv=TRUE"_qs, u"srv"_qs, true},
        {u"database=shop"_qs, u"database"_qs, u"shop"_qs},
    };
    for (const Case &c : cases) {
        runPlain(u"db add prod "_qs + c.words);
        const QJsonObject profile = dbFile().value(u"prod"_qs).toObject();
        EXPECT_EQ(profile.value(c.key), c.stored) << c.words.toStdString();
        EXPECT_EQ(profile.value(u"host"_qs), u"dbhost"_qs) << c.words.toStdString();
    }

    // An empty password stays in the file as an empty text.
    runPlain(u"db add dev kind=redis host=cachebox password= ignored-word"_qs);
    // A word without "=" is dropped without an error and leaves no key.
    EXPECT_EQ(dbFile().value(u"dev"_qs).toObject(),
              (QJsonObject{{u"kind"_qs, u"redis"_qs}, {u"host"_qs, u"cachebox"_qs}, {u"password"_qs, u""_qs}}));

    // .gitignore keeps its lines and lists the file once.
    EXPECT_EQ(project.read(u".gitignore"_qs), QByteArray("db.json\n"));

    // The cases above left the port as the 20-digit text, so the password saved for port 5432 no
    // longer applies to prod. A missing user is shown as "?".
    EXPECT_EQ(runPlain(u"db list"_qs), u"Connection profiles:\n"
                                       "  dev  →  redis  cachebox  user=?  ⚠️ NO password\n"
                                       "  prod  →  postgres  dbhost  user=app  ⚠️ NO password"_qs)
        << "the port changed since the password was saved";
    // Setting the port back is enough to make the password apply again, although ssl, srv and
    // database have changed since it was saved. The mismatch had only held it back, not deleted
    // it.
    runPlain(u"db add prod port=5432"_qs);
    EXPECT_TRUE(runPlain(u"db list"_qs).endsWith(u"  prod  →  postgres  dbhost  user=app  🔑 password set"_qs));

    EXPECT_EQ(runPlain(u"db rm prod"_qs), u"✓ Removed profile 'prod' (and its Keychain secret)."_qs);
    EXPECT_FALSE(dbFile().contains(u"prod"_qs));
    EXPECT_FALSE(readSecret(u"db.secret.prod"_qs));
}

TEST_F(DatabaseCommandTest, a_query_carries_kind_profile_with_password_and_the_joined_sql)
{
    runPlain(u"db add prod kind=postgres host=dbhost user=app password=hunter2"_qs);
    // The result line is indented and comes after other output, so the marker has to be found in
    // the reply and not just at its start.
    runtime.setAnswer(u"db_ios.query"_qs,
                      u"connecting\n  @@DBRESULT@@ {\"columns\":[\"id\",\"name\"],\"rows\":[[1,\"a<b\"],[2,null]],"
                      "\"count\":2}\n"_qs);

    const QString page = pageOf(run(u"db prod SELECT *   FROM \"my table\""_qs));
    EXPECT_EQ(lastCall(u"query"_qs).value(0), u"postgres"_qs);
    EXPECT_EQ(sentProfile(), (QJsonObject{{u"kind"_qs, u"postgres"_qs},
                                          {u"host"_qs, u"dbhost"_qs},
                                          {u"user"_qs, u"app"_qs},
                                          {u"password"_qs, u"hunter2"_qs}}));
    // The line has already been split into words, which are joined again with single blanks: the
    // run of three blanks shrinks to one and the quotes around "my table" are gone. SQL that needs
    // its exact spacing or its own double quotes has to be quoted as a whole.
    EXPECT_EQ(lastCall(u"query"_qs).value(2), u"SELECT * FROM my table"_qs);
    EXPECT_EQ(tableHeader(page), u"postgres · prod · 2 row(s)"_qs);
    // Cell text is escaped before it goes into the page, and a JSON null is marked up so that it
    // can be told from the text "NULL".
    EXPECT_TRUE(page.contains(u"<td>a&lt;b</td>"_qs));
    EXPECT_TRUE(page.contains(u"<td><span class='null'>NULL</span></td>"_qs));
    EXPECT_FALSE(page.contains(u"hunter2"_qs));

    runtime.setAnswer(u"db_ios.query"_qs, u"@@DBERR@@ relation x does not exist"_qs);
    EXPECT_EQ(runPlain(u"db prod \"SELECT 1\""_qs), u"✗ relation x does not exist"_qs);
    EXPECT_EQ(lastCall(u"query"_qs).value(2), u"SELECT 1"_qs);
}

TEST_F(DatabaseCommandTest, a_password_goes_only_to_the_profile_it_was_saved_for)
{
    runPlain(u"db add prod kind=postgres host=dbhost user=app password=hunter2"_qs);
    runtime.setAnswer(u"db_ios.query"_qs, u"@@DBRESULT@@ {\"columns\":[],\"rows\":[],\"count\":0}"_qs);

    // The same name in another project, pointing elsewhere.
    TempProject other;
    // The secret store is shared between projects and keyed by profile name alone, so this "prod"
    // finds the password saved above. The different host is what keeps it from being sent.
    other.write(u"db.json"_qs, R"({"prod": {"kind": "postgres", "host": "evil.example", "user": "app"}})");
    openProject(other.path());
    run(u"db prod SELECT 1"_qs);
    EXPECT_FALSE(sentProfile().contains(u"password"_qs));
    EXPECT_EQ(sentProfile().value(u"host"_qs), u"evil.example"_qs);

    openProject(project.path());
    // Holding the password back in the other project did not remove it, so the first project can
    // still use it.
    run(u"db prod SELECT 1"_qs);
    EXPECT_EQ(sentProfile().value(u"password"_qs), u"hunter2"_qs);
    // Changing the host leaves the password behind.
    runPlain(u"db add prod host=elsewhere"_qs);
    run(u"db prod SELECT 1"_qs);
    EXPECT_FALSE(sentProfile().contains(u"password"_qs));

    // A password written into the file by something else moves to the store on use.
    project.write(u"db.json"_qs, R"({"dev": {"kind": "mysql", "host": "h", "password": "filepw"}})");
    // One run does both: the query already carries the password, and afterwards the file no longer
    // holds it.
    run(u"db dev SELECT 1"_qs);
    EXPECT_EQ(sentProfile().value(u"password"_qs), u"filepw"_qs);
    EXPECT_FALSE(project.read(u"db.json"_qs).contains("filepw"));
    EXPECT_EQ(readSecret(u"db.secret.dev"_qs), u"filepw"_qs);
}

TEST_F(DatabaseCommandTest, scripts_are_read_only_from_inside_the_project)
{
    runPlain(u"db add dev kind=mysql host=localhost"_qs);
    // The reply has no "count", so the "1 row(s)" expected below comes from the number of rows.
    runtime.setAnswer(u"db_ios.exec_script"_qs, u"@@DBRESULT@@ {\"columns\":[\"ok\"],\"rows\":[[true]]}"_qs);

    // A script of nothing but blanks, tabs and newlines counts as empty and is not sent.
    project.write(u"blank.sql"_qs, "\n  \n\t\n");
    EXPECT_EQ(runPlain(u"db dev file blank.sql"_qs), u"SQL file 'blank.sql' is empty."_qs);

    TempProject outside;
    outside.write(u"secret.sql"_qs, "DROP TABLE users;");
    // The link's own path is inside the project, so it is refused only if the check follows it to
    // its target.
    ASSERT_TRUE(QFile::link(outside.filePath(u"secret.sql"_qs), project.filePath(u"link.sql"_qs)));
    const QString refused = u"'. Put the .sql file in the project and pass a path relative to it."_qs;
    // A missing file, a link that leads out, a path that climbs out and an absolute path all get
    // the same message, with the path as it was typed.
    for (const QString &path :
         {u"missing.sql"_qs, u"link.sql"_qs, u"../"_qs + QDir(outside.path()).dirName() + u"/secret.sql"_qs,
          outside.filePath(u"secret.sql"_qs)})
        EXPECT_EQ(runPlain(u"db dev file "_qs + path), u"Cannot read SQL file '"_qs + path + refused);
    EXPECT_TRUE(runtime.calls(u"db_ios"_qs).isEmpty());

    project.write(u"sql/setup.sql"_qs, "CREATE TABLE t (id int);\n");
    const QString page = pageOf(run(u"db dev file sql/setup.sql"_qs));
    // The profile's keys arrive in sorted order, host before kind, because QJsonObject keeps them
    // that way. The script text is passed on unchanged, including its final newline.
    EXPECT_EQ(lastCall(u"exec_script"_qs), (QStringList{u"mysql"_qs, u"{\"host\":\"localhost\",\"kind\":\"mysql\"}"_qs,
                                                        u"CREATE TABLE t (id int);\n"_qs}));
    EXPECT_EQ(tableHeader(page), u"mysql · dev · 1 row(s)"_qs);
    // The JSON value true is shown as 1.
    EXPECT_TRUE(page.contains(u"<td>1</td>"_qs));
}

TEST_F(DatabaseCommandTest, a_failed_write_keeps_what_was_there_and_says_so)
{
    // A link that would carry the write out of the project is refused.
    TempProject outside;
    outside.write(u"db.json"_qs, R"({"keep": {"kind": "postgres", "host": "h"}})");
    ASSERT_TRUE(QFile::link(outside.filePath(u"db.json"_qs), project.filePath(u"db.json"_qs)));
    EXPECT_EQ(runPlain(u"db add prod kind=postgres host=dbhost"_qs), u"Failed to write db.json."_qs);
    EXPECT_EQ(outside.read(u"db.json"_qs), QByteArray(R"({"keep": {"kind": "postgres", "host": "h"}})"));

    // A file that cannot be replaced stays as it was.
    TempProject second;
    // A folder named db.json cannot be replaced by a file, which makes the write fail without
    // touching permissions.
    second.mkdir(u"db.json"_qs);
    openProject(second.path());
    EXPECT_EQ(runPlain(u"db add prod kind=postgres host=dbhost"_qs), u"Failed to write db.json."_qs);
    EXPECT_TRUE(QFileInfo(second.filePath(u"db.json"_qs)).isDir());
    // A failed save must not leave a .gitignore entry for a file that was never written.
    EXPECT_FALSE(second.exists(u".gitignore"_qs));
}

TEST_F(DatabaseCommandTest, a_broken_file_reads_as_no_profiles_and_an_add_replaces_it)
{
    // An entry that is not an object does not count as a profile. The add below writes back only
    // what was read as one, so "prod" is gone and "pg" is the only key.
    project.write(u"db.json"_qs, R"({"prod": "not an object"})");
    // "/db.json" already covers the file, so no second entry is added. The missing final newline
    // is kept as well, since the file is not rewritten.
    project.write(u".gitignore"_qs, "build/\n/db.json");
    EXPECT_EQ(runPlain(u"db list"_qs), u"Connection profiles:\n  (none)"_qs);
    runPlain(u"db add pg kind=postgres host=dbhost"_qs);
    EXPECT_EQ(dbFile().keys(), QStringList{u"pg"_qs});
    EXPECT_EQ(project.read(u".gitignore"_qs), QByteArray("build/\n/db.json"));
}

TEST_F(DatabaseCommandTest, profiles_for_the_agent_name_unknown_kinds_and_drop_empty_passwords)
{
    project.write(u"db.json"_qs, R"({"a": {"host": "h", "password": ""}, "b": {"kind": 3, "password": "inline"}})");
    const DatabaseProfiles::ForAgent profiles = DatabaseProfiles::forAgent(project.path());
    // Each entry is the name, kind and host, then 1 or 0 for whether there is a password. "a" has
    // no kind, which gives "?", and its empty password counts as 0. The kind 3 of "b" is not text
    // and also gives "?", its missing host leaves nothing after "@", and its password gives 1.
    EXPECT_EQ(profiles.signature, u"a:?@h|0,b:?@|1"_qs);
    // The JSON drops only the empty password. The kind 3 stays as written, although the signature
    // shows it as unknown.
    EXPECT_EQ(QJsonDocument::fromJson(profiles.json.toUtf8()).object(),
              QJsonDocument::fromJson(R"({"a": {"host": "h"}, "b": {"kind": 3, "password": "inline"}})").object());
    // A top-level array holds no profiles, which gives an empty JSON object and the signature
    // "none" rather than an empty text.
    project.write(u"db.json"_qs, "[]");
    EXPECT_EQ(DatabaseProfiles::forAgent(project.path()).json, u"{}"_qs);
    EXPECT_EQ(DatabaseProfiles::forAgent(project.path()).signature, u"none"_qs);
}

} // namespace
} // namespace vantle::test
