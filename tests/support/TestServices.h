#pragma once

#include "app/AppServices.h"
#include "config/AccountScope.h"
#include "support/RuntimeBridge.h"
#include "support/TestAccountScope.h"
#include "support/TestProjectStore.h"
#include "theme/ThemeStore.h"

namespace vantle::test {

// The program's handed-down stores and services, built as the application
// object builds them, over the running test's own folders and a fresh
// project root (every test gets fresh ones), on the test binary's one runtime bridge. Declare it before the windows
// and models that use it, so that it outlives them, as the application's
// does. Only for test binaries that link the application library.
class TestServices : private TestAccountScope, private FreshProjectRoot, public AppServices
{
public:
    TestServices()
        : AppServices(runtimeBridge(), ownScope, std::make_unique<ThemeStore>(ownScope))
    {
    }
};

} // namespace vantle::test
