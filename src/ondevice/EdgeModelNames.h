#pragma once

#include <QString>

// Rules that read a model's traits from its name.

// The context window in tokens a model of this name gets.
int edgeContextTokens(const QString &modelName);
// Whether images may be given to a model of this name.
bool edgeModelHasVision(const QString &modelName);
// False for the vision projector files ("mmproj") that come with some GGUF
// models: they sit beside the weights but are no model of their own.
bool isModelWeightFile(const QString &filePath);
