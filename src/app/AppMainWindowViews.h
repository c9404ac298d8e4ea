#pragma once

#include "app/MainWindowViews.h"

// The views this build hosts in the main window: the side panels and sheets
// of the subsystems that are part of it.
MainWindowViews appMainWindowViews();
