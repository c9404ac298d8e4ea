#pragma once

// For test binaries with web views: the app's URL schemes are registered
// before the application object, one handler serves them for the binary, as
// the program's services do, and pages left for deletion are gone before the
// web engine shuts down. Include it from one file of the binary.
#include "render/PageSchemeHandler.h"
#include "render/WebSchemes.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include <memory>

namespace vantle::test {

class DeleteLeftoverPages : public ::testing::Environment
{
public:
    void SetUp() override { m_schemes = std::make_unique<PageSchemeHandler>(QWebEngineProfile::defaultProfile()); }
    void TearDown() override
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        m_schemes.reset();
    }

private:
    std::unique_ptr<PageSchemeHandler> m_schemes;
};

inline bool installWebTestEnvironment()
{
    addBeforeApplicationHook([] { WebSchemes::registerSchemes(); });
    ::testing::AddGlobalTestEnvironment(new DeleteLeftoverPages);
    return true;
}

} // namespace vantle::test
