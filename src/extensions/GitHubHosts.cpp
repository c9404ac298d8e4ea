#include "extensions/GitHubHosts.h"

#include "config/SettingsStore.h"

GitHubHosts GitHubHosts::fromSettings(const SettingsStore &settings)
{
    return {settings.githubAPIBase(), settings.githubRawBase(), settings.githubWebHost()};
}
