// Web views need the app's URL schemes registered before the application object.
#include "render/WebSchemes.h"
#include "support/TestEnvironment.h"

namespace {
const bool schemesHooked = [] {
    vantle::test::addBeforeApplicationHook([] { WebSchemes::registerSchemes(); });
    return true;
}();
} // namespace
