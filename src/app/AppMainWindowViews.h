#pragma once

#include "app/MainWindowViews.h"
#include "remote/ProfileView.h"

// The views this build hosts in the main window: the side panels and sheets
// of the subsystems that are part of it.
MainWindowViews appMainWindowViews();

// The profile page's links to the sign-in sheet, wherever the page is shown.
ProfileView::Links profileLinks();
