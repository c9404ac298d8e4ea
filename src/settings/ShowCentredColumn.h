#pragma once

class QScrollArea;
class QWidget;

// Shows `column` as the page's scrolling content: one column, as wide as the
// window's other forms, centred, with neither drawing a background of its own,
// so the window's shows through.
void showCentredColumn(QScrollArea *page, QWidget *column);
