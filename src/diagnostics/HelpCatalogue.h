#pragma once

#include "diagnostics/HelpEntry.h"

#include <QList>

// The built-in help catalogue in its fixed order (read it through HelpEntry::all()).
QList<HelpEntry> buildHelpCatalogue();

// The entry of the desktop host: what the agent may do on this computer.
HelpEntry hostCapabilitiesEntry();
