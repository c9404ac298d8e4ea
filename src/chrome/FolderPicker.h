#pragma once

#include <QFileDialog>
#include <QUrl>

#include <functional>

// Asks the user for one folder: a window-modal file dialog that lists folders
// only, takes a single one and names its accept button "Choose". Confirming a
// folder calls `onPick` with its URL; the picker goes away either way, OK or
// cancel, and deletes itself. Qt's own dialog rather than the desktop's, so it
// looks and behaves the same everywhere.
class FolderPicker : public QFileDialog
{
    Q_OBJECT

public:
    using PickAction = std::function<void(const QUrl &)>;

    static constexpr auto ChooseButtonText = "Choose";

    explicit FolderPicker(PickAction onPick, QWidget *parent = nullptr);

    // Makes a picker over `parent` and shows it.
    static FolderPicker *present(QWidget *parent, PickAction onPick);

protected:
    void done(int result) override;

private:
    PickAction m_onPick;
};
