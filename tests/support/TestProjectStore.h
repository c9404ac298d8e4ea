#pragma once

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"

namespace vantle::test {

// Forgets the process-wide project root, so that the store made next starts
// from the scope's internal folder, as at a launch.
struct FreshProjectRoot
{
    FreshProjectRoot() { resetProjectRootForTesting(); }
};

// The open project store as the program's composition root makes it, for
// tests without the program's services: made with the test over a fresh root,
// so every test gets its own. Like the program's before its start-up tasks
// ran, it has restored no bookmark. Declare it before what uses it, so that
// it outlives them.
class TestProjectStore : private FreshProjectRoot, public ProjectStore
{
public:
    TestProjectStore()
        : ProjectStore(AccountScope::shared(), UserDefaults::standard())
    {
    }
};

} // namespace vantle::test
