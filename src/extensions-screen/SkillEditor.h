#pragma once

#include "extensions-screen/PromptFileEditor.h"
#include "extensions/SkillFile.h"

class SkillsStore;

// The sheet that writes one skill of the project. Renaming a skill keeps its
// file; only a new skill takes its file name from its name.
class SkillEditor : public PromptFileEditor
{
    Q_OBJECT

public:
    SkillEditor(const SkillFile &skill, SkillsStore &store, ThemeStore &theme, QWidget *parent = nullptr);
};
