#pragma once

#include <QList>
#include <QString>

class QTabBar;
class QToolButton;
class QWidget;
struct Palette;

// One part of a row of segments that share the row's width: a checkable,
// text-only button named `name` (for tests and style sheets).
QToolButton *makeSegmentButton(const QString &text, const char *name, QWidget *parent);

// Colours a row of segments from the palette: the chosen one filled with the
// accent, the others plain on the background, the outer corners rounded.
// Again after every change of appearance.
void styleSegments(const QList<QToolButton *> &segments, const Palette &palette);
// The same look for a tab bar used as a segmented choice.
void styleSegmentTabs(QTabBar *tabs, const Palette &palette);
