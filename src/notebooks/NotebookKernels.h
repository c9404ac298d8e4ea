#pragma once

#include "notebooks/NotebookEditorModel.h"

class CommandDispatcher;
class PythonBridge;
struct ConsoleSnapshot;

// The kernels one notebook editor runs on: a device kernel of its own over
// the given bridge (so its stop reaches only its own runs); for remote, the laptop the
// settings name at each request, else the kernel that refuses politely.
// The companion's relay transport is not part of RemoteClient yet, so a
// laptop reached only through the relay runs nothing either.
namespace NotebookKernels {

NotebookEditorModel::KernelMaker maker(PythonBridge &bridge);

// The AI cell rewrite over the bridge; the runtime is configured first,
// through `dispatcher`, with the settings `snapshot` reads (on the caller's thread).
NotebookEditorModel::Rewrite rewriter(PythonBridge &bridge, CommandDispatcher &dispatcher,
                                      std::function<ConsoleSnapshot()> snapshot);

} // namespace NotebookKernels
