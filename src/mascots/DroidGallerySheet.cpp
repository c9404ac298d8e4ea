/*
 * Builds a modal dialog that shows the droid gallery inside the shared sheet chrome, with a Done
 * button in the chrome's header. The header belongs to the chrome, so the chrome is made first and
 * the button is then added to its layout.
 */
#include "mascots/DroidGallerySheet.h"

#include "chrome/SheetChrome.h"
#include "core/Color.h"
#include "core/ThemeStore.h"
#include "mascots/DroidGalleryView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DroidGallerySheet::DroidGallerySheet(QWidget *parent)
    : QDialog(parent)
    , m_gallery(new DroidGalleryView)
{
    setObjectName(QStringLiteral("droidGallerySheet"));
    setWindowTitle(tr("Droid gallery"));
    setModal(true);
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(MinimumWidth, MinimumHeight);

    auto *chrome = new SheetChrome(m_gallery, tr("Droid gallery"), {}, ThemeStore::shared(), this);
    m_done = new QPushButton(tr("Done"), chrome->header());
    m_done->setObjectName(QStringLiteral("galleryDone"));
    // As the default button it also answers the Enter key, which closes the dialog as accepted.
    m_done->setDefault(true);
    // The accent colour is read once, when the sheet is built.
    m_done->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                         "font-weight: 600; padding: 2px 6px; }")
                              .arg(Color::fromHex(ThemeStore::shared().palette().accent).name()));
    // The stretch takes up the free width, so the button ends up at the far end of the row.
    if (auto *row = qobject_cast<QHBoxLayout *>(chrome->header()->layout())) {
        row->addStretch();
        row->addWidget(m_done, 0, Qt::AlignVCenter);
    }
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chrome);
}
