#pragma once

#include <QString>

class QToolButton;
class QWidget;

// One part of a row of segments that share the row's width: a checkable,
// text-only button named `name` (for tests and style sheets).
QToolButton *makeSegmentButton(const QString &text, const char *name, QWidget *parent);
