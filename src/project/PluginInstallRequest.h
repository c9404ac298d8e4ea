#pragma once

#include "project/RepoRef.h"

#include <QString>

// A plugin of a marketplace, resolved to a repository on GitHub.
using PluginRepoRef = RepoRef;

struct PluginInstallRequest
{
    QString id; // new for every request
    PluginRepoRef ref;
    QString pluginName;

    bool operator==(const PluginInstallRequest &) const = default;
};
