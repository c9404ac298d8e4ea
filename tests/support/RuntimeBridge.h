#pragma once

#include "runtime/PythonBridge.h"

#include <QCoreApplication>

namespace vantle::test {

// The test binary's one bridge to the agent runtime, made on first use: the
// tests share its child, as the windows of one program do, instead of
// starting a python3 each. Its child ends with the application object, the
// way the program ends its own after the event loop; the bridge itself stays
// for any worker still finishing a call. Only for test binaries that link
// the runtime library.
inline PythonBridge &runtimeBridge()
{
    static PythonBridge *const bridge = [] {
        auto *made = new PythonBridge;
        qAddPostRoutine([] {
            runtimeBridge().shutDown();
            PythonBridge::waitForPendingCalls(5000);
        });
        return made;
    }();
    return *bridge;
}

} // namespace vantle::test
