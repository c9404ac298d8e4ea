#pragma once

#include "runtime/AgentConfiguration.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The named database connection profiles of a project, kept in its `db.json`
// (an object of profile objects), and their passwords, kept only in the
// secret store under "db.secret." + name.
//
// A password is found by profile name alone, whichever project asks, so it
// is bound to the profile it was saved for: saving one also records (in the
// standard settings, no secret in it) the kind, host, port and user of that
// profile, and the password is attached only while a profile of that name
// still matches the record. Another project's `db.json` that reuses the name
// for a different server never receives it.
class DatabaseProfiles
{
public:
    static constexpr auto FileName = "db.json";
    static constexpr auto SecretPrefix = "db.secret.";
    static constexpr auto Kinds = "postgres mysql mariadb sqlserver mongodb redis neo4j";

    // The profiles of the project at `root`; empty when the file is missing,
    // unreadable or not an object of objects.
    static QJsonObject load(const QString &root);
    // Writes the file whole or not at all, and lists it in the project's
    // .gitignore (the automatic commit adds every file that is not ignored).
    // False when the file could not be written.
    static bool save(const QString &root, const QJsonObject &profiles);

    // A `key=value` word's value as stored: "port" a number when it is a
    // decimal integer, "ssl", "srv" and "ssl_insecure" booleans, else text.
    static QJsonValue convertValue(const QString &key, const QString &value);

    static QString secretName(const QString &name);
    // Stores the password for the profile and binds it to the profile's
    // kind, host, port and user.
    static void storePassword(const QString &name, const QJsonObject &profile, const QString &password);
    // Drops the password and its binding.
    static void forgetPassword(const QString &name);
    // The stored password when it belongs to this profile, else none.
    static std::optional<QString> attachedPassword(const QString &name, const QJsonObject &profile);
    // Moves a non-empty password written into the file to the secret store;
    // true when the profile changed (the caller saves it).
    static bool movePasswordFromFile(const QString &name, QJsonObject &profile);

    // The member's text, or `fallback` when it is missing or not text.
    static QString text(const QJsonObject &profile, const QString &key, const QString &fallback = {});

    // What the agent runtime's configuration receives: the profiles with their
    // passwords, a signature that names no password, and a keyed digest of the
    // attached passwords (the key is random per process) so that a changed
    // password configures the runtime again.
    struct ForAgent
    {
        QString json;
        QString signature;
        QString passwordDigest;
    };
    static ForAgent forAgent(const QString &root);
    // The same in two steps, so that the window's thread reads no keyring at
    // a send: the profiles with their bound passwords named only, then, on
    // any thread, with those passwords read.
    static AgentConfigInputs::DatabaseSetup namedForAgent(const QString &root);
    static ForAgent forAgent(const AgentConfigInputs::DatabaseSetup &setup);
    // Reads the passwords the inputs name into their database fields, once.
    static void readPasswords(AgentConfigInputs &inputs);

private:
    // None when the file is missing, unreadable or not an object of objects.
    static std::optional<QJsonObject> read(const QString &root);
    static QString bindingOf(const QJsonObject &profile);
    // Whether the stored password of `name` was saved for this profile.
    static bool isBound(const QString &name, const QJsonObject &profile);
    static void listInGitIgnore(const QString &root);
};
