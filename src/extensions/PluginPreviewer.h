#pragma once

#include "extensions/GitHubReader.h"
#include "extensions/PluginClassifier.h"
#include "extensions/PluginItem.h"

#include <QCoro/QCoroTask>

class AgentRoleStore;
class SkillsStore;

// The read-only first step of installing from a GitHub repository: walks the
// plugin folders (skills, agents, hooks, the manifest's skill folders and the
// subpath folder itself), reads each candidate file and classifies it.
// Requests go one after another; nothing is written.
class PluginPreviewer
{
public:
    static constexpr int MaxItems = 60;
    static constexpr qint64 MaxCandidateSize = 200000;
    // With more agents than this, every agent starts unticked.
    static constexpr int MaxTickedAgents = 10;

    // `existing` is what the project holds, read on the window thread before.
    static QCoro::Task<Fetched<PluginPreview>> preview(const GitHubReader &reader, RepoRef ref,
                                                       PluginClassifier::Existing existing);
    // What the project holds now (the stores as they are, the folders as they are).
    static PluginClassifier::Existing existingInProject(const SkillsStore &skills, const AgentRoleStore &roles,
                                                        const QString &projectRoot);
};
