#pragma once

#include "extensions-screen/PromptFilesView.h"

class SkillsStore;
class ThemeStore;

// The skills page: the project's skills, "Add Skill", and each skill's editor.
class SkillsView : public PromptFilesView
{
    Q_OBJECT

public:
    SkillsView(SkillsStore &store, ThemeStore &theme, QWidget *parent = nullptr);
};
