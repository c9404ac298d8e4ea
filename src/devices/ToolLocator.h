#pragma once

#include <QString>

// Finds the executable to start for a developer tool named by its usual
// absolute path: that path when it is an executable file, else the bare name
// in the absolute folders of PATH. Debian's "open" is a link to xdg-open or to
// the console tool openvt, neither of which is the tool meant here, so a
// candidate that resolves to either is passed over. Empty when none is found.
QString locateTool(const QString &usualPath);
