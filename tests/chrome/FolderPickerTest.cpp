/*
 * Opens the folder picker over a shown window, presses its real buttons and checks what reaches
 * the pick action. The fixture prepares a temporary folder and collects picked URLs in a list. The
 * picker deletes itself once finished, so tests watch it through a QPointer and flush deferred
 * deletions before checking.
 */
#include "chrome/FolderPicker.h"
#include "support/QtPrinters.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns null both when the dialog has no button box and when the box lacks that button.
QPushButton *button(FolderPicker &picker, QDialogButtonBox::StandardButton which)
{
    auto *box = picker.findChild<QDialogButtonBox *>();
    return box ? box->button(which) : nullptr;
}

// deleteLater only posts an event, and without a running loop nothing would deliver it.
void processDeletions()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FolderPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("app/src")));
        QFile file(folder.filePath(QStringLiteral("notes.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        window.resize(800, 600);
        window.show();
    }

    QTemporaryDir folder;
    QWidget window;
    QList<QUrl> picks;
    // Captures the fixture, so each pick lands in the list above.
    FolderPicker::PickAction record = [this](const QUrl &url) { picks.append(url); };
};

TEST_F(FolderPickerTest, offers_single_folders_with_a_choose_button)
{
    QPointer<FolderPicker> picker = FolderPicker::present(&window, record);

    ASSERT_TRUE(picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(picker->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_TRUE(picker->testOption(QFileDialog::DontUseNativeDialog));
    ASSERT_NE(button(*picker, QDialogButtonBox::Open), nullptr);
    EXPECT_EQ(button(*picker, QDialogButtonBox::Open)->text(), QStringLiteral("Choose"));
    // These are the object names Qt's own file dialog gives its two views; both must refuse
    // multiple selection, since the user can switch between them.
    for (const char *name : {"listView", "treeView"}) {
        auto *view = picker->findChild<QAbstractItemView *>(QLatin1String(name));
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::SingleSelection) << "one folder at a time";
    }
    picker->reject();
}

TEST_F(FolderPickerTest, choosing_a_folder_calls_on_pick_with_its_url_and_goes_away)
{
    QPointer<FolderPicker> picker = FolderPicker::present(&window, record);
    // The directory is set first so that the folder selected next is an entry of the one on
    // display.
    picker->setDirectory(folder.path());
    picker->selectFile(folder.filePath(QStringLiteral("app")));

    QTest::mouseClick(button(*picker, QDialogButtonBox::Open), Qt::LeftButton);
    processDeletions();

    EXPECT_EQ(picks, QList<QUrl>({QUrl::fromLocalFile(folder.filePath(QStringLiteral("app")))}));
    EXPECT_TRUE(picker.isNull()) << "the picker dismisses itself";
}

TEST_F(FolderPickerTest, cancelling_calls_nothing_and_still_goes_away)
{
    QPointer<FolderPicker> picker = FolderPicker::present(&window, record);
    picker->setDirectory(folder.path());
    // A folder is selected before cancelling, so an empty list shows that the selection was
    // dropped.
    picker->selectFile(folder.filePath(QStringLiteral("app")));

    QTest::mouseClick(button(*picker, QDialogButtonBox::Cancel), Qt::LeftButton);
    processDeletions();

    EXPECT_TRUE(picks.isEmpty());
    EXPECT_TRUE(picker.isNull());
}

} // namespace
