#pragma once

#include "bridges/TerminalAgentBridge.h"
#include "bridges/TerminalRegistry.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// A project with a ".vantle" folder, requests written as the runtime writes
// them (in one step) and the bridge's answers read back.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override { project.mkdir(QStringLiteral(".vantle")); }
    void TearDown() override
    {
        if (bridge) {
            bridge->cancel();
            waitUntil([&] { return !bridge->isPolling(); }, 30000);
        }
    }

    QString vantle() const { return project.filePath(QStringLiteral(".vantle")); }

    void startBridge()
    {
        bridge = std::make_unique<TerminalAgentBridge>(vantle(), terminals);
        bridge->start();
    }

    void request(const QJsonObject &json) const { writeRequest(QJsonDocument(json).toJson(QJsonDocument::Compact)); }
    void writeRequest(const QByteArray &bytes) const
    {
        QSaveFile file(vantle() + QStringLiteral("/term_req.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
    }
    bool requestGone() const { return !QFile::exists(vantle() + QStringLiteral("/term_req.json")); }

    QString answerPath(const QString &id) const { return vantle() + QStringLiteral("/term_resp_") + id + ".json"; }
    // The answer for `id` once it is there and whole.
    QJsonObject awaitAnswer(const QString &id, int timeoutMs = 10000) const
    {
        QJsonObject answer;
        waitUntil(
            [&] {
                QFile file(answerPath(id));
                if (!file.open(QIODevice::ReadOnly))
                    return false;
                answer = QJsonDocument::fromJson(file.readAll()).object();
                return !answer.isEmpty();
            },
            timeoutMs);
        return answer;
    }
    QStringList answerFiles() const
    {
        return QDir(vantle()).entryList({QStringLiteral("term_resp_*")}, QDir::Files | QDir::System);
    }

    TempProject project;
    // Where the test's terminal announces itself to the bridge.
    TerminalRegistry terminals;
    std::unique_ptr<TerminalAgentBridge> bridge;
};

} // namespace vantle::test
