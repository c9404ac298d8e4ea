#pragma once

#include "devices/XcodeProject.h"

#include <QString>

#include <functional>
#include <optional>

class QObject;

// Looks for the Xcode workspace or project of `folder` on a worker, never on
// the window's thread, and hands the answer to `found` there while `context`
// lives.
void lookUpXcodeProject(QObject *context, const QString &folder,
                        std::function<void(const std::optional<XcodeContainer> &)> found);
