#pragma once

#include "app/MainWindowViews.h"
#include "remote-screen/ProfileView.h"

class AccountStore;
class AppServices;
class ThemeStore;

// The views this build hosts in the main window: the side panels and sheets
// of the subsystems that are part of it, made with the program's services
// (which outlive the window).
MainWindowViews appMainWindowViews(const AppServices &services);

// The profile page's links to the sign-in sheet, wherever the page is shown.
ProfileView::Links profileLinks(AccountStore &account, ThemeStore &theme);
