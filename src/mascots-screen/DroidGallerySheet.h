#pragma once

#include <QDialog>

class DroidGalleryView;
class QPushButton;
class ThemeStore;

// The droid gallery in a sheet of at least 720 x 640 with a trailing "Done"
// button; Escape closes it too.
class DroidGallerySheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 720;
    static constexpr int MinimumHeight = 640;

    explicit DroidGallerySheet(ThemeStore &theme, QWidget *parent = nullptr);

    DroidGalleryView *gallery() const { return m_gallery; }
    QPushButton *doneButton() const { return m_done; }

private:
    DroidGalleryView *m_gallery;
    QPushButton *m_done;
};
