#pragma once

class QPushButton;
class QVBoxLayout;
class QWidget;

// The body of a sheet that adds or edits one entry: its form scrolling over
// the height, and Cancel and Save (the default button) in a bar under it.
// Neither button is tied to anything yet.
struct EditorSheetBody
{
    QWidget *content;
    // The form's scroll area, then the bar.
    QVBoxLayout *column;
    QPushButton *cancel;
    QPushButton *save;

    // Takes ownership of `form`.
    static EditorSheetBody around(QWidget *form);
};
