/*
 * Turns one JSON object into a server record, or into a path with a reason, such as
 * "packages[0].identifier is missing". fromJson() reads the top level through a StrictReader;
 * nested objects go through reader functions, each of which makes its own StrictReader with a
 * longer path but writes to the same error string. A failure travels upwards as an empty optional
 * that clears the parent's flag, until fromJson() returns none. Long texts are cut only after the
 * whole record has been accepted.
 */
#include "mcp/MCPRegistryServer.h"

#include "core/TextCap.h"

#include <QJsonArray>
#include <QJsonValue>

#include <functional>

namespace {

// Walks one JSON object member by member and records the first failure as a
// path such as "remotes[0].url".
class StrictReader
{
public:
    // The object is held by value, so a temporary may be passed. The error string is only pointed
    // to: it must outlive the reader, and it may be null.
    StrictReader(const QJsonObject &object, QString path, QString *error)
        : m_object(object)
        , m_path(std::move(path))
        , m_error(error)
    {
    }

    bool ok() const { return m_ok; }

    QString requiredText(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // An absent key reads as undefined, so absent and null are both reported as missing.
        // fail() runs first in the comma expression; the empty string only fills the return value.
        if (!value.isString())
            return fail(key, value.isUndefined() || value.isNull() ? "is missing" : "is not a string"), QString();
        return value.toString();
    }

    std::optional<QString> optionalText(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // An explicit null counts as absent, not as a wrong type.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString())
            return fail(key, "is not a string"), std::nullopt;
        return value.toString();
    }

    std::optional<bool> optionalFlag(const char *key)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isBool())
            return fail(key, "is not a boolean"), std::nullopt;
        return value.toBool();
    }

    template<typename T>
    std::optional<T> optionalObject(const char *key,
                                    const std::function<std::optional<T>(const QJsonObject &, const QString &)> &read)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isObject())
            return fail(key, "is not an object"), std::nullopt;
        // The nested reader has already written the exact path of its failure, so only the flag is
        // cleared here; calling fail() would replace that path with a vaguer one.
        auto made = read(value.toObject(), childPath(key));
        if (!made)
            m_ok = false;
        return made;
    }

    template<typename T>
    std::optional<QList<T>>
    optionalList(const char *key, const std::function<std::optional<T>(const QJsonObject &, const QString &)> &read)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isArray())
            return fail(key, "is not an array"), std::nullopt;
        QList<T> items;
        const QJsonArray array = value.toArray();
        // The flag in the condition also skips the items once an earlier member has failed. A
        // nested reader starts with a fresh flag and would write its own failure over the earlier
        // text.
        for (qsizetype i = 0; i < array.size() && m_ok; ++i) {
            // Paths grow level by level, as in "packages[0].environmentVariables[2]", to which the
            // nested reader adds ".name".
            const QString path = childPath(key) + u'[' + QString::number(i) + u']';
            if (!array.at(i).isObject())
                return failAt(path, "is not an object"), std::nullopt;
            auto item = read(array.at(i).toObject(), path);
            if (!item) {
                m_ok = false;
                return std::nullopt;
            }
            items.append(*item);
        }
        return items;
    }

    QString *error() const { return m_error; }

private:
    QString childPath(const char *key) const
    {
        // At the top level the path is empty and the key stands alone, "name"; below it a dot
        // joins them, "remotes[0].url".
        return m_path.isEmpty() ? QString::fromLatin1(key) : m_path + u'.' + QLatin1String(key);
    }
    void fail(const char *key, const char *what) { failAt(childPath(key), what); }
    void failAt(const QString &path, const char *what)
    {
        // Later failures of the same reader leave the text as it is. With no error string given,
        // only the flag records the failure.
        if (m_ok && m_error)
            *m_error = path + u' ' + QLatin1String(what);
        m_ok = false;
    }

    QJsonObject m_object;
    QString m_path;
    QString *m_error;
    bool m_ok = true;
};

using Server = MCPRegistryServer;

std::function<std::optional<Server::Remote>(const QJsonObject &, const QString &)> remoteReader(QString *error)
{
    return [error](const QJsonObject &object, const QString &path) -> std::optional<Server::Remote> {
        StrictReader reader(object, path, error);
        // Braces evaluate from left to right, so when both members are missing the error names
        // "type".
        Server::Remote remote{reader.requiredText("type"), reader.requiredText("url")};
        return reader.ok() ? std::optional(remote) : std::nullopt;
    };
}

std::function<std::optional<Server::EnvVar>(const QJsonObject &, const QString &)> envVarReader(QString *error)
{
    return [error](const QJsonObject &object, const QString &path) -> std::optional<Server::EnvVar> {
        StrictReader reader(object, path, error);
        Server::EnvVar variable;
        variable.name = reader.requiredText("name");
        variable.description = reader.optionalText("description");
        // Both flags keep three states: true, false and not stated.
        variable.isRequired = reader.optionalFlag("isRequired");
        variable.isSecret = reader.optionalFlag("isSecret");
        return reader.ok() ? std::optional(variable) : std::nullopt;
    };
}

std::function<std::optional<Server::Package>(const QJsonObject &, const QString &)> packageReader(QString *error)
{
    return [error](const QJsonObject &object, const QString &path) -> std::optional<Server::Package> {
        StrictReader reader(object, path, error);
        Server::Package package;
        package.registryType = reader.requiredText("registryType");
        package.identifier = reader.requiredText("identifier");
        package.runtimeHint = reader.optionalText("runtimeHint");
        package.environmentVariables = reader.optionalList<Server::EnvVar>("environmentVariables", envVarReader(error));
        // The cut comes after the whole list was read: of 70 variables the first 64 are kept, but
        // a malformed 70th still fails the package.
        if (package.environmentVariables && package.environmentVariables->size() > Server::MaxEnvironmentVariables)
            package.environmentVariables->resize(Server::MaxEnvironmentVariables);
        return reader.ok() ? std::optional(package) : std::nullopt;
    };
}

std::function<std::optional<Server::Repository>(const QJsonObject &, const QString &)> repositoryReader(QString *error)
{
    return [error](const QJsonObject &object, const QString &path) -> std::optional<Server::Repository> {
        StrictReader reader(object, path, error);
        // The address is taken as plain text; whether it parses as a URL is not tested here.
        Server::Repository repository{reader.requiredText("url"), reader.optionalText("source")};
        return reader.ok() ? std::optional(repository) : std::nullopt;
    };
}

} // namespace

QString MCPRegistryServer::displayName() const
{
    return title && !title->isEmpty() ? *title : name;
}

std::optional<MCPRegistryServer> MCPRegistryServer::fromJson(const QJsonObject &object, QString *error)
{
    StrictReader reader(object, QString(), error);
    MCPRegistryServer server;
    server.name = reader.requiredText("name");
    server.title = reader.optionalText("title");
    server.description = reader.optionalText("description");
    server.version = reader.optionalText("version");
    // An absent or null list stays none, while "[]" becomes an empty list.
    server.remotes = reader.optionalList<Remote>("remotes", remoteReader(error));
    server.packages = reader.optionalList<Package>("packages", packageReader(error));
    server.repository = reader.optionalObject<Repository>("repository", repositoryReader(error));
    server.registryStatus = reader.optionalText("registryStatus");
    // Nothing partly read gets out: one failed member, however deep, drops the whole record.
    if (!reader.ok())
        return std::nullopt;
    // Shortens the text in place; an absent one stays absent.
    const auto cut = [](std::optional<QString> &text, qsizetype maxChars) {
        if (text)
            *text = TextCap::leftWithEllipsis(*text, maxChars);
    };
    // Only these two display texts are cut. Addresses and package identifiers stay whole, because
    // a shortened one would point to something else.
    cut(server.title, MaxTitleChars);
    cut(server.description, MaxDescriptionChars);
    return server;
}
