#pragma once

// For test binaries with web views: the app's URL schemes are registered
// before the application object, and pages left for deletion are gone before
// the web engine shuts down. Include it from one file of the binary.
#include "render/WebSchemes.h"
#include "render/WebViewSurface.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace vantle::test {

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

inline bool installWebTestEnvironment()
{
    addBeforeApplicationHook([] { WebSchemes::registerSchemes(); });
    ::testing::AddGlobalTestEnvironment(new DeleteLeftoverPages);
    // Web views draw into the window's backing store, as main() has them.
    addBeforeApplicationHook([] { WebViewSurface::drawInBackingStore(); });
    return true;
}

} // namespace vantle::test
