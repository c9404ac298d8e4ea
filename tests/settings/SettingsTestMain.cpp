// The settings window opens web sheets: schemes before the application, pages gone before the engine.
#include "support/WebTestEnvironment.h"

namespace {
const bool settingsWebEnvironment = vantle::test::installWebTestEnvironment();
} // namespace
