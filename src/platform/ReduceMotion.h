#pragma once

#include <functional>

// The desktop's reduce-motion preference: on when GNOME's interface settings
// exist and their "enable-animations" key is off; off everywhere else. Read
// at the moment of asking, so a change applies at the next event.
bool reduceMotion();

// Tests answer for the desktop (an empty function restores it).
void setReduceMotionForTesting(std::function<bool()> answer);
