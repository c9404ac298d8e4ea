#pragma once

#include "extensions/InstallPluginModel.h"
#include "settings/SettingsDestinations.h"

// The pages, statuses and sections other subsystems supply to the settings
// window. Each subsystem that gains a settings page registers its factory
// here, in the one place that knows every subsystem. `voice`, the shared
// speaker (may be none), lists and previews the voices. The voice and face
// section, the on-device models page and the browser guardrails page are
// made with the program's `services`, and so are the pages of the account's
// extensions, servers and hosts (without them, none is there).
class AppServices;
class MCPStore;
class SkillsStore;
class SSHHostStore;
class VoiceOutput;
SettingsDestinations appSettingsPages(VoiceOutput *voice = nullptr, const AppServices *services = nullptr);

// The enabled hosts' count beside the Remote Hosts row, following the store.
SettingsDestinations::Status sshHostsStatus(const SSHHostStore &store);
// The laptop connection as stored: the relay host's name, a tunnel, "Pick
// host" when signed in to the relay without one, else "Off".
SettingsDestinations::Status remoteLaptopStatus();

// The enabled MCP servers' count beside the Connections (MCP) row, following the store.
SettingsDestinations::Status mcpServersStatus(const MCPStore &store);

// The skills' count beside the Skills row, following the store.
SettingsDestinations::Status skillsStatus(const SkillsStore &store);

// The program's stores an install sheet reads and writes.
InstallPluginModel::Stores installPluginStores(SettingsStore &settings, const AppServices &services);
