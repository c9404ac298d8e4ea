// Web views need the app's URL schemes registered and their shared OpenGL
// context put off before the application object, as main() does, and their
// pages gone before the web engine shuts down.
#include "render/WebEngineStart.h"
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
    vantle::test::addBeforeApplicationHook([] {
        WebSchemes::registerSchemes();
        WebViewSurface::drawInBackingStore(); // as the program's main() does
        WebEngineStart::putOffSharedContext();
    });
    ::testing::AddGlobalTestEnvironment(new DeleteLeftoverPages);
    return true;
}();
} // namespace
