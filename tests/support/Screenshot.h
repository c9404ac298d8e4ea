#pragma once

#include <QString>

class QImage;
class QWidget;

namespace vantle::test {

// Pictures for a look by eye go to the folder VANTLE_SCREENSHOT_DIR names;
// without it no test writes one.
QString screenshotFolder();

// Saves the picture as <name>.png in that folder when it is named; nothing
// otherwise. False only when a folder is named and the picture could not be
// written there.
bool saveScreenshot(const QImage &picture, const QString &name);
// The same for the widget as it draws itself now; grabbed only when a folder is named.
bool saveScreenshot(QWidget &widget, const QString &name);

} // namespace vantle::test
