#pragma once

#include "support/TestAccountScope.h"
#include "theme/ThemeStore.h"

namespace vantle::test {

// A theme store over an account scope of its own, for tests that need the
// appearance without the program's services. A test that switches accounts
// announces through scope().
class TestTheme : private TestAccountScope, public ThemeStore
{
public:
    TestTheme()
        : ThemeStore(ownScope)
    {
    }

    AccountScope &scope() { return ownScope; }
};

} // namespace vantle::test
