#pragma once

#include <QList>
#include <QUrl>

#include <functional>

class QFileDialog;
class QWidget;

// The open panel both paperclips present: files only, several at once, the
// confirm button "Attach", any file type. The chosen files go to `onPick` in
// the panel's order; a cancelled panel hands over nothing.
class FilePicker
{
public:
    using OnPick = std::function<void(const QList<QUrl> &urls)>;

    // Opens the panel window-modally over `parent`; it deletes itself when done.
    static QFileDialog *present(QWidget *parent, OnPick onPick);
};
