// Web views in this binary: schemes before the application, pages gone before the engine.
#include "support/WebTestEnvironment.h"

namespace {
const bool webEnvironment = vantle::test::installWebTestEnvironment();
} // namespace
