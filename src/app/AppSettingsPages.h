#pragma once

#include "settings/SettingsDestinations.h"

// The pages, statuses and sections other subsystems supply to the settings
// window. Each subsystem that gains a settings page registers its factory
// here, in the one place that knows every subsystem.
SettingsDestinations appSettingsPages();

// The enabled hosts' count beside the Remote Hosts row, following the store.
SettingsDestinations::Status sshHostsStatus();
