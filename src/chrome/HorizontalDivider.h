#pragma once

class QFrame;
class QWidget;

// A plain one-line rule across a form, in the palette's border colour (Mid),
// so it follows a theme change with the rest of the palette.
QFrame *horizontalDivider(QWidget *parent);
