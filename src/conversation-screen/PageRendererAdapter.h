#pragma once

#include "conversation-model/PageRender.h"

// The conversation model's page renderer on the offscreen web snapshotter:
// one snapshotter per job, released once it has answered.
PageRenderer webSnapshotPageRenderer();
