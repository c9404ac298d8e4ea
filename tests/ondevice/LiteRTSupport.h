#pragma once

#include "ondevice/LiteRTLMEdgeLLM.h"
#include "support/litert/ScriptedLiteRTEngine.h"
#include "support/RuntimeBridge.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace vantle::test {

// A ".litertlm" model on a scripted engine; the file need not exist, as
// preparing reads nothing of it.
class LiteRTFixture : public ::testing::Test
{
protected:
    std::shared_ptr<LiteRTLMEdgeLLM> prepare(const QString &fileName = QStringLiteral("gemma.litertlm"),
                                             int tokens = 8192)
    {
        return LiteRTLMEdgeLLM::prepare(QUrl::fromLocalFile(QDir(testHome()).filePath(fileName)), tokens,
                                        ScriptedLiteRTEngine::maker(script), runtimeBridge());
    }
    // The texts of the messages sent so far, in order.
    QStringList sentTexts() const
    {
        QStringList texts;
        for (const LiteRTMessage &message : script->sentMessages())
            texts.append(message.joinedText());
        return texts;
    }

    std::shared_ptr<LiteRTScript> script = std::make_shared<LiteRTScript>();
};

} // namespace vantle::test
