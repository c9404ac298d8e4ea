#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace vantle::test {

// The fake agent runtime under tests/fixtures/runtime: where it lives, the
// script it answers from and the record of the calls it received. Creating
// one points VANTLE_FAKE_SCRIPT and VANTLE_FAKE_RECORD at fresh files in the
// test's home; do it before any child is started.
class FakeRuntime
{
public:
    FakeRuntime();

    // One for the test process: a runtime child reads the script's place
    // when it starts, so every test that plays through the binary's one bridge
    // must use the same files.
    static FakeRuntime &shared();

    static QString resourcesDir();
    static QString agentDir();
    static QString entryScript();

    QString scriptPath() const { return m_scriptPath; }
    QString recordPath() const { return m_recordPath; }

    // Sets the answers, keyed "module.function" (see fake_support.py).
    void setScript(const QJsonObject &script) const;
    void setAnswer(const QString &call, const QJsonValue &answer) const;

    // Every recorded entry, in order; calls() leaves out start events.
    QList<QJsonObject> entries() const;
    QList<QJsonObject> calls(const QString &module = {}, const QString &function = {}) const;
    int starts() const;
    // Forgets what earlier runtimes recorded; only while no runtime runs.
    void clearRecord() const;

private:
    QString m_scriptPath;
    QString m_recordPath;
};

} // namespace vantle::test
