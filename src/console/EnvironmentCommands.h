#pragma once

#include <QString>
#include <QStringList>

// The console's Python environment commands (`venv`, `source`, the
// stand-alone `deactivate`) over the current project's environments. Each
// takes the argument words and returns the output text; they run on the
// calling dispatcher's thread and read the project root at each call.
namespace EnvironmentCommands {

QString venv(const QStringList &arguments);
QString source(const QStringList &arguments);
QString deactivate();

// The twelve lines that answer `venv create` while no project is open.
QString noProjectText();

} // namespace EnvironmentCommands
