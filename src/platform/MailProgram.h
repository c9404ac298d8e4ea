#pragma once

#include <functional>

// Whether the desktop names a program for mailto links. Needed because
// handing a link to the desktop counts as done as soon as xdg-open starts,
// whether or not anything can take it.
bool desktopHasMailProgram();

// Tests answer for the desktop (an empty function restores it).
void setMailProgramForTesting(std::function<bool()> answer);
