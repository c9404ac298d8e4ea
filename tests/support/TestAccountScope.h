#pragma once

#include "config/AccountScope.h"

namespace vantle::test {

// An account scope of the test's own, as a base class: listed before the base
// that is handed the scope, it is built before that base and outlives it.
struct TestAccountScope
{
    AccountScope ownScope;
};

} // namespace vantle::test
