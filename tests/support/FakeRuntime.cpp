/*
 * Manages the two files through which a test talks to the fake agent runtime: a JSON script of
 * answers that the test writes, and a record with one JSON object per line that it reads back. The
 * constructor creates a fresh folder, writes an empty script and publishes both paths in the
 * environment, which child processes inherit when they start. The query methods read the record
 * again on each call, so they show what has been written so far.
 */
#include "support/FakeRuntime.h"

#include "support/TestEnvironment.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

namespace vantle::test {

FakeRuntime &FakeRuntime::shared()
{
    static FakeRuntime runtime;
    return runtime;
}

FakeRuntime::FakeRuntime()
{
    const QString dir
        = processHome() + QStringLiteral("/fake-runtime-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(dir);
    m_scriptPath = dir + QStringLiteral("/script.json");
    m_recordPath = dir + QStringLiteral("/record.jsonl");
    setScript({});
    // These variables are process-wide, so constructing another instance redirects children
    // started afterwards to its files.
    qputenv("VANTLE_FAKE_SCRIPT", m_scriptPath.toLocal8Bit());
    qputenv("VANTLE_FAKE_RECORD", m_recordPath.toLocal8Bit());
    qputenv("VANTLE_RESOURCES_DIR", resourcesDir().toLocal8Bit());
    // The test's paths were settled when it started, maybe before any fake
    // runtime pointed the resources here: settle them again.
    if (!testHome().isEmpty())
        AppPaths::overrideForTesting(testHome());
}

QString FakeRuntime::resourcesDir()
{
    return QStringLiteral(VANTLE_TEST_FIXTURES "/runtime");
}

QString FakeRuntime::agentDir()
{
    return resourcesDir() + QStringLiteral("/PythonHome/lib/python3.12");
}

QString FakeRuntime::entryScript()
{
    return agentDir() + QStringLiteral("/agent_mac.py");
}

void FakeRuntime::setScript(const QJsonObject &script) const
{
    // The script is written in full under a temporary name first, so a reader does not meet a
    // half-written one.
    QFile file(m_scriptPath + QStringLiteral(".tmp"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(QJsonDocument(script).toJson());
        file.close();
        // QFile::rename() refuses to replace an existing file, so the old script has to go first.
        QFile::remove(m_scriptPath);
        file.rename(m_scriptPath);
    }
}

// Reads the current script, sets one key and writes it all back, keeping the other answers; an
// unreadable script counts as empty.
void FakeRuntime::setAnswer(const QString &call, const QJsonValue &answer) const
{
    QFile file(m_scriptPath);
    QJsonObject script;
    if (file.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    script.insert(call, answer);
    setScript(script);
}

QList<QJsonObject> FakeRuntime::entries() const
{
    QList<QJsonObject> result;
    QFile file(m_recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline after the last entry leaves an empty piece when split, which is not an
        // entry.
        if (!line.trimmed().isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

QList<QJsonObject> FakeRuntime::calls(const QString &module, const QString &function) const
{
    QList<QJsonObject> result;
    // An empty module or function matches everything, and when both are given both must match.
    for (const QJsonObject &entry : entries()) {
        if (entry.contains(QStringLiteral("event")))
            continue;
        if (!module.isEmpty() && entry.value(QStringLiteral("module")).toString() != module)
            continue;
        if (!function.isEmpty() && entry.value(QStringLiteral("function")).toString() != function)
            continue;
        result.append(entry);
    }
    return result;
}

void FakeRuntime::clearRecord() const
{
    QFile::remove(m_recordPath);
}

int FakeRuntime::starts() const
{
    int count = 0;
    for (const QJsonObject &entry : entries())
        count += entry.value(QStringLiteral("event")).toString() == QLatin1String("start") ? 1 : 0;
    return count;
}

} // namespace vantle::test
