// Web views need the app's URL schemes registered before the application
// object, and their pages gone before the web engine shuts down.
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace {
class DeleteLeftoverPages : public ::testing::Environment
{
public:
    void TearDown() override
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

const bool schemesHooked = [] {
    vantle::test::addBeforeApplicationHook([] { WebSchemes::registerSchemes(); });
    ::testing::AddGlobalTestEnvironment(new DeleteLeftoverPages);
    // Web views draw into the window's backing store, as main() has them.
    vantle::test::addBeforeApplicationHook([] { WebViewSurface::drawInBackingStore(); });
    return true;
}();
} // namespace
