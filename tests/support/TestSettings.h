#pragma once

#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "platform/UserDefaults.h"

namespace vantle::test {

// The standard defaults, the settings store over them and the announcer of
// account changes, as the program's composition root makes them, for tests
// without the program's services: made with the test, so every test gets its
// own. Declare it before what uses it, so that it outlives them.
struct TestSettings
{
    UserDefaults defaults;
    SettingsStore settings{defaults};
    AccountScope scope;
};

} // namespace vantle::test
