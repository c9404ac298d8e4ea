#pragma once

class QWidget;

// Takes `widget` off the screen and out of its parent now, and deletes it once
// control is back in the event loop: a list being rebuilt may have been asked
// to by one of its own rows, whose signal is still being delivered.
void detachAndDeleteLater(QWidget *widget);
