#pragma once

#include "runtime/PythonBridge.h"
#include "project/ChildEnvironment.h"
#include "support/FakeRuntime.h"
#include "support/TempProject.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

// A bridge of its own, on the fake runtime, started in a temporary project.
class BridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ChildEnvironment::resetForTesting();
        bridge = std::make_unique<PythonBridge>();
        const QString folder = project.path();
        bridge->setWorkingFolderProvider([folder] { return folder; });
    }
    void TearDown() override
    {
        bridge.reset();
        for (const char *name : {"VANTLE_FAKE_READY", "VANTLE_FAKE_BOOT_RAW", "VANTLE_FAKE_BOOT_THEN", "PYTHONPATH"})
            qunsetenv(name);
    }

    // A snippet that writes `raw` straight onto the frame pipe, then does
    // `then` ("reply", "skip", "exit" or "hang").
    static QString misbehaving(const QByteArray &raw, const char *then)
    {
        return QStringLiteral("import fake_support\nfake_support.misbehave(\"%1\", \"%2\")")
            .arg(QString::fromLatin1(raw.toBase64()), QString::fromLatin1(then));
    }

    static QString failure(const char *description)
    {
        return QString::fromLatin1(PythonBridge::FailurePrefix) + QString::fromLatin1(description);
    }

    FakeRuntime runtime;
    TempProject project;
    std::unique_ptr<PythonBridge> bridge;
};

} // namespace vantle::test
