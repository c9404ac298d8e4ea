#pragma once

#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"

namespace vantle::test {

// The standard defaults and the settings store over them, as the program's
// composition root makes them, for tests without the program's services:
// made with the test, so every test gets its own. Declare it before what uses
// it, so that it outlives them.
struct TestSettings
{
    UserDefaults defaults;
    SettingsStore settings{defaults};
};

} // namespace vantle::test
