#pragma once

#include "config/AccountScope.h"
#include "platform/UserDefaults.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "support/TestAccountScope.h"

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
// ran, it has restored no bookmark. It follows the account changes announced
// through `scope`, or through a scope of its own. Declare it before what uses
// it, so that it outlives them.
class TestProjectStore : private TestAccountScope, private FreshProjectRoot, public ProjectStore
{
public:
    TestProjectStore()
        : ProjectStore(ownScope, UserDefaults::standard())
        , m_scope(ownScope)
    {
    }
    explicit TestProjectStore(AccountScope &scope)
        : ProjectStore(scope, UserDefaults::standard())
        , m_scope(scope)
    {
    }

    AccountScope &scope() const { return m_scope; }

private:
    AccountScope &m_scope;
};

} // namespace vantle::test
