#pragma once

#include "ondevice/EdgeLLM.h"

// Stands in whenever no on-device model is loaded: its only output is a
// note telling the user how to pick one, streamed word by word.
class StubEdgeLLM : public EdgeLLM
{
public:
    static constexpr auto ModelName = "edge-stub";
    static constexpr int WordPauseMs = 12;

    QString modelName() const override { return QString::fromLatin1(ModelName); }
    void generate(const QString &prompt, int maxTokens, float temperature, const TokenSink &onToken,
                  const EdgeCancelToken &cancel = {}) override;
    ChatTemplateFamily templateFamily() const override { return ChatTemplateFamily::gemma; }
    bool isStub() const override { return true; }

    // The whole text for a prompt of this many characters.
    static QString helpText(qsizetype promptCharacters);
};
