/*
 * Puts the droid gallery into a modal dialog framed by SheetChrome, which also supplies the Done
 * button.
 */
#include "mascots-screen/DroidGallerySheet.h"

#include "chrome/SheetChrome.h"
#include "mascots-screen/DroidGalleryView.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QPushButton>

DroidGallerySheet::DroidGallerySheet(ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_gallery(new DroidGalleryView)
{
    setObjectName(QStringLiteral("droidGallerySheet"));
    setWindowTitle(tr("Droid gallery"));
    setModal(true);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(MinimumWidth, MinimumHeight);

    auto *chrome = SheetChrome::fill(this, m_gallery, tr("Droid gallery"), {}, theme);
    m_done = chrome->addTrailingButton(tr("Done"), "galleryDone");
    // Done closes the sheet as accepted, whereas Escape, handled by QDialog itself, rejects it.
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
}
