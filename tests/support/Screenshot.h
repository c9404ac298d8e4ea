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

// The widget's area as the display shows it now. Unlike QWidget::grab, which
// draws the widget anew (web views included), this is what reached the
// window: a part the window never composed is missing here.
QImage shownOnScreen(QWidget &widget);
// Whether every pixel has the colour of the first (a null picture counts).
bool isOneColour(const QImage &picture);
// Whether something has drawn into the picture: not one flat colour.
inline bool hasInk(const QImage &picture)
{
    return !isOneColour(picture);
}

} // namespace vantle::test
