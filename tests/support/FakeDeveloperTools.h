#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>

namespace vantle::test {

// The fake developer tools (tests/fixtures/devices/fake_tool.py) installed as
// xcrun, security, idb and open in a folder put first on PATH for as long as
// this object lives. Rules say what each call prints, writes and returns;
// every call is recorded.
class FakeDeveloperTools
{
public:
    struct Call
    {
        QString tool;
        QStringList args;
        QString cwd;
        QString home;
    };

    FakeDeveloperTools()
        : m_oldPath(qgetenv("PATH"))
    {
        const QString script = QStringLiteral(VANTLE_TEST_FIXTURES "/devices/fake_tool.py");
        for (const char *name : {"xcrun", "security", "idb", "open"})
            QFile::link(script, bin.filePath(QLatin1String(name)));
        qputenv("VANTLE_FAKE_TOOLS", bin.path().toLocal8Bit());
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + m_oldPath);
        save();
    }

    ~FakeDeveloperTools()
    {
        qputenv("PATH", m_oldPath);
        qunsetenv("VANTLE_FAKE_TOOLS");
    }

    FakeDeveloperTools(const FakeDeveloperTools &) = delete;
    FakeDeveloperTools &operator=(const FakeDeveloperTools &) = delete;

    // Adds a rule (see fake_tool.py); earlier rules win.
    void rule(const QString &tool, const QStringList &args, QJsonObject behaviour)
    {
        behaviour.insert(QStringLiteral("tool"), tool);
        behaviour.insert(QStringLiteral("args"), QJsonArray::fromStringList(args));
        m_rules.append(behaviour);
        save();
    }

    // The simulators the fake simctl lists: runtime -> [{udid, name, state}].
    void setSimulators(const QJsonObject &devices) const
    {
        QFile file(bin.filePath(QStringLiteral("simulators.json")));
        file.open(QIODevice::WriteOnly);
        file.write(QJsonDocument(devices).toJson());
    }

    QList<Call> calls() const
    {
        QList<Call> calls;
        QFile file(bin.filePath(QStringLiteral("calls.jsonl")));
        if (!file.open(QIODevice::ReadOnly))
            return calls;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject call = QJsonDocument::fromJson(line).object();
            if (call.isEmpty())
                continue;
            QStringList args;
            for (const QJsonValue &arg : call.value(QStringLiteral("args")).toArray())
                args.append(arg.toString());
            calls.append({call.value(QStringLiteral("tool")).toString(), args,
                          call.value(QStringLiteral("cwd")).toString(), call.value(QStringLiteral("home")).toString()});
        }
        return calls;
    }

    // The arguments of every call of `tool` whose arguments begin with `prefix`.
    QList<QStringList> argsOf(const QString &tool, const QStringList &prefix = {}) const
    {
        QList<QStringList> found;
        for (const Call &call : calls()) {
            if (call.tool == tool && call.args.mid(0, prefix.size()) == prefix)
                found.append(call.args);
        }
        return found;
    }

    QString path(const QString &name) const { return bin.filePath(name); }

    QTemporaryDir bin;

private:
    void save() const
    {
        QFile file(bin.filePath(QStringLiteral("script.json")));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("rules"), m_rules}}).toJson());
    }

    QByteArray m_oldPath;
    QJsonArray m_rules;
};

} // namespace vantle::test
