/*
 * Keeps a project's connection profiles in db.json and ties each stored password to the server it
 * was saved for. Saving a password writes the secret and a record of the profile's identifying
 * fields, and later lookups compare that record before the secret is read. For the agent runtime
 * the work is split: namedForAgent() reads the file and names the bound secrets, then forAgent()
 * reads them and produces the JSON, a signature and a digest. An unusable file and an empty list
 * of profiles stay distinct on that path, while load() treats them alike.
 */
#include "console/DatabaseProfiles.h"

#include "console/ConsolePaths.h"
#include "config/SettingsTable.h"
#include "project/ProjectFileReader.h"
#include "secrets/SecretStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

const QString StoredPasswordKey = QStringLiteral("password");
const QString GitIgnoreName = QStringLiteral(".gitignore");

// The key of the password digest: fresh for each process, never stored, so
// the digest says only whether a password changed.
const QByteArray &passwordDigestKey()
{
    // The initializer runs once, so digests made at different times in one process can be
    // compared. The 32 bytes are filled as 32 / 4 = 8 words of 32 bits.
    static const QByteArray key = [] {
        QByteArray bytes(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return key;
}

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // before that leaves the old content in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

std::optional<QJsonObject> DatabaseProfiles::read(const QString &root)
{
    // The project's file: a FIFO, device or link out of the project is no profile list.
    const ProjectFileReader::Result read = ProjectFileReader(ProjectFileReader::Kind::SmallText, root)
                                               .read(QDir(root).filePath(QString::fromLatin1(FileName)));
    if (!read.ok())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(read.bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject profiles = document.object();
    // One member that is not an object rejects the whole file: {"prod": {}, "x": 1} gives none. An
    // empty object passes and gives an empty list.
    const bool allObjects
        = std::all_of(profiles.begin(), profiles.end(), [](const QJsonValue &value) { return value.isObject(); });
    if (!allObjects)
        return std::nullopt;
    return profiles;
}

QJsonObject DatabaseProfiles::load(const QString &root)
{
    return read(root).value_or(QJsonObject());
}

bool DatabaseProfiles::save(const QString &root, const QJsonObject &profiles)
{
    const QString path = QDir(root).filePath(QString::fromLatin1(FileName));
    // A link planted in the project must not carry the write elsewhere.
    if (!isInsideProjectFolder(path, root))
        return false;
    if (!writeWhole(path, QJsonDocument(profiles).toJson(QJsonDocument::Indented)))
        return false;
    // Reached only once db.json is written. Trouble with .gitignore does not change the result.
    listInGitIgnore(root);
    return true;
}

void DatabaseProfiles::listInGitIgnore(const QString &root)
{
    const QString path = QDir(root).filePath(GitIgnoreName);
    if (!isInsideProjectFolder(path, root))
        return;
    QByteArray content;
    // exists() follows links and is false for a dangling one, so isSymLink() sends that case to
    // the reader too. When reading fails the file is left alone, since going on with empty content
    // would replace its entries with a single line.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        const ProjectFileReader::Result read = ProjectFileReader(ProjectFileReader::Kind::SmallText, root).read(path);
        if (!read.ok())
            return;
        content = read.bytes;
    }
    const QString name = QString::fromLatin1(FileName);
    const QStringList lines = QString::fromUtf8(content).split(u'\n');
    // Only the exact entries "db.json" and "/db.json" count. A pattern such as "*.json" is not
    // recognised, and the name is then added beside it.
    const bool listed = std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
        const QString entry = line.trimmed();
        return entry == name || entry == u'/' + name;
    });
    if (listed)
        return;
    // Without this line break a last line "build" would become "builddb.json", losing both
    // entries.
    if (!content.isEmpty() && !content.endsWith('\n'))
        content.append('\n');
    content.append(name.toUtf8() + '\n');
    writeWhole(path, content);
}

QJsonValue DatabaseProfiles::convertValue(const QString &key, const QString &value)
{
    if (key == u"port") {
        // toLongLong() tolerates blanks around the digits, which the pattern does not, while its
        // ok flag catches numbers too large for 64 bits. So "5432" becomes a number, and " 5432"
        // stays text.
        static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (ok && integer.match(value).hasMatch())
            return QJsonValue(number);
        return value;
    }
    // Anything except "true" in any case or "1" becomes false, including "yes".
    if (key == u"ssl" || key == u"srv" || key == u"ssl_insecure")
        return value.toLower() == u"true" || value == u"1";
    return value;
}

QString DatabaseProfiles::secretName(const QString &name)
{
    return QString::fromLatin1(SecretPrefix) + name;
}

QString DatabaseProfiles::text(const QJsonObject &profile, const QString &key, const QString &fallback)
{
    // A number is not text: asking for a port stored as 5432 returns the fallback.
    const QJsonValue value = profile.value(key);
    return value.isString() ? value.toString() : fallback;
}

QString DatabaseProfiles::bindingOf(const QJsonObject &profile)
{
    // QJsonObject keeps its keys sorted, so equal values give equal text whatever order they were
    // typed in. Missing keys are left out and types are kept, so adding a port, or changing 5432
    // to "5432", alters the binding. Other members, such as the database name, can change without
    // detaching the password.
    QJsonObject binding;
    for (const QString &key : {u"kind"_qs, u"host"_qs, u"port"_qs, u"user"_qs}) {
        if (profile.contains(key))
            binding.insert(key, profile.value(key));
    }
    return QString::fromUtf8(QJsonDocument(binding).toJson(QJsonDocument::Compact));
}

void DatabaseProfiles::storePassword(const QString &name, const QJsonObject &profile, const QString &password)
{
    writeSecret(password, secretName(name));
    SettingsTable::databaseBinding.write(name, bindingOf(profile));
}

void DatabaseProfiles::forgetPassword(const QString &name)
{
    deleteSecret(secretName(name));
    SettingsTable::databaseBinding.remove(name);
}

bool DatabaseProfiles::isBound(const QString &name, const QJsonObject &profile)
{
    return SettingsTable::databaseBinding.stored(name) == bindingOf(profile);
}

std::optional<QString> DatabaseProfiles::attachedPassword(const QString &name, const QJsonObject &profile)
{
    // The binding is compared first, so a profile that does not match causes no read of the secret
    // store.
    if (!isBound(name, profile))
        return std::nullopt;
    return readSecret(secretName(name));
}

bool DatabaseProfiles::movePasswordFromFile(const QString &name, QJsonObject &profile)
{
    const QString password = text(profile, StoredPasswordKey);
    if (password.isEmpty())
        return false;
    // The profile is changed in place. Until the caller saves it, the file still holds the
    // password.
    profile.remove(StoredPasswordKey);
    storePassword(name, profile, password);
    return true;
}

DatabaseProfiles::ForAgent DatabaseProfiles::forAgent(const QString &root)
{
    return forAgent(namedForAgent(root));
}

AgentConfigInputs::DatabaseSetup DatabaseProfiles::namedForAgent(const QString &root)
{
    AgentConfigInputs::DatabaseSetup setup;
    setup.profiles = read(root);
    if (!setup.profiles)
        return setup;
    const QJsonObject &profiles = *setup.profiles;
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        // Only bound profiles get a secret name. The others can still use a password written in
        // the file.
        if (isBound(it.key(), it.value().toObject()))
            setup.passwordSecrets.insert(it.key(), secretName(it.key()));
    }
    return setup;
}

DatabaseProfiles::ForAgent DatabaseProfiles::forAgent(const AgentConfigInputs::DatabaseSetup &setup)
{
    // The signature "none" marks a file that could not be used, whereas an empty list of profiles
    // gives an empty signature.
    if (!setup.profiles)
        return {QStringLiteral("{}"), QStringLiteral("none"), {}};
    const QJsonObject &profiles = *setup.profiles;

    QJsonObject result;
    QStringList entries;
    QMessageAuthenticationCode digest(QCryptographicHash::Sha256, passwordDigestKey());
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        QJsonObject profile = it.value().toObject();
        const QString secret = setup.passwordSecrets.value(it.key());
        const std::optional<QString> stored = secret.isEmpty() ? std::nullopt : readSecret(secret);
        // A stored password wins over the one in the file, which serves only when no secret was
        // named or none was found.
        const QString password = stored.value_or(text(profile, StoredPasswordKey));
        if (password.isEmpty()) {
            profile.remove(StoredPasswordKey);
        } else {
            profile.insert(StoredPasswordKey, password);
            // The zero bytes mark where name and password end, so "ab" with "c" and "a" with "bc"
            // feed different data to the digest. Profiles without a password add nothing.
            digest.addData(it.key().toUtf8() + '\0' + password.toUtf8() + '\0');
        }
        result.insert(it.key(), profile);
        // An entry looks like "prod:postgres@h|1", where the last digit says only whether there is
        // a password. A replaced password therefore shows in the digest and not here.
        entries.append(it.key() + u':' + text(profile, u"kind"_qs, u"?"_qs) + u'@' + text(profile, u"host"_qs) + u'|'
                       + (password.isEmpty() ? u'0' : u'1'));
    }
    entries.sort();
    return {QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Compact)), entries.join(u','),
            QString::fromLatin1(digest.result().toHex())};
}

void DatabaseProfiles::readPasswords(AgentConfigInputs &inputs)
{
    // Taking the setup out of the inputs makes a second call return early, leaving the filled
    // fields as they are.
    const std::optional<AgentConfigInputs::DatabaseSetup> setup = std::exchange(inputs.databaseSetup, std::nullopt);
    if (!setup)
        return;
    const ForAgent profiles = forAgent(*setup);
    inputs.databaseJSON = profiles.json;
    inputs.databaseSignature = profiles.signature;
    inputs.databasePasswordDigest = profiles.passwordDigest;
}
