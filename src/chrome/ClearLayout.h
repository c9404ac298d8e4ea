#pragma once

class QLayout;

// Empties `layout`, deleting its widgets at once.
void clearLayout(QLayout *layout);
// Empties `layout`: its widgets leave the screen at once and are deleted once
// control is back in the event loop, as one of them may be in the middle of
// its own click.
void clearLayoutLater(QLayout *layout);
