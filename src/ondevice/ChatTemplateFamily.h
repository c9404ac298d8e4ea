#pragma once

#include <QString>

// The chat template an on-device backend's prompts are wrapped in.
enum class ChatTemplateFamily { gemma = 0, chatML = 1, llama3 = 2, mistral = 3, plain = 4 };

// The prompt between the family's opening and closing markers.
QString wrapInChatTemplate(ChatTemplateFamily family, const QString &prompt);
