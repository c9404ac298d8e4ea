/*
 * Derives a model's context size and vision support from pieces of its name, and tells projector
 * files from weights. Matching is by lower-cased substring.
 */
#include "ondevice/EdgeModelNames.h"

#include <QFileInfo>

#include <initializer_list>

namespace {

bool containsAny(const QString &lowerName, std::initializer_list<const char *> needles)
{
    for (const char *needle : needles) {
        if (lowerName.contains(QLatin1String(needle)))
            return true;
    }
    return false;
}

} // namespace

int edgeContextTokens(const QString &modelName)
{
    const QString name = modelName.toLower();
    // Tested first, so a name in both groups gets the smaller window: "gemma-4-1b" also contains
    // "1b" but yields 4096.
    if (containsAny(name, {"gemma-4", "gemma-3n", "e2b", "e4b"}))
        return 4096;
    if (containsAny(name, {"qwen3", "ministral", "mistral", "1.5b", "1b", "1.7b", "deepseek", "smol", "llama-3.2"}))
        return 6144;
    return 4096;
}

bool edgeModelHasVision(const QString &modelName)
{
    return containsAny(modelName.toLower(), {"gemma-3n", "gemma-4", "e2b", "e4b"});
}

bool isModelWeightFile(const QString &filePath)
{
    return !QFileInfo(filePath).completeBaseName().toLower().contains(QLatin1String("mmproj"));
}
