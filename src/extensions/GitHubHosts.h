#pragma once

#include <QString>

class SettingsStore;

// Where the GitHub reader goes: the REST API, the raw-content host and the web
// host name that addresses and records show. Settings with GitHub's public
// values; tests point them at a loopback server.
struct GitHubHosts
{
    QString apiBase = QStringLiteral("https://api.github.com");
    QString rawBase = QStringLiteral("https://raw.githubusercontent.com");
    QString webHost = QStringLiteral("github.com");

    // The values of the settings; window thread only.
    static GitHubHosts fromSettings(const SettingsStore &settings);
};
