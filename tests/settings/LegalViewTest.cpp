/*
 * Builds the legal text view and its sheet as real widgets and checks what a reader would see and
 * click. The view test finds labels by object name, compares their text and colours, and passes in
 * its own link opener, so opened addresses land in a list. The dismissal test opens a fresh sheet
 * for each of two controls and waits for the dialog to finish. The picture test saves one image
 * per theme and is skipped when no folder is set.
 */
#include "diagnostics-screen/LegalSheet.h"
#include "diagnostics-screen/LegalView.h"

#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "settings/SettingsDestinations.h"
#include "settings/SettingsView.h"
#include "support/Screenshot.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using vantle::test::saveScreenshot;
using vantle::test::screenshotFolder;
using vantle::test::waitUntil;

namespace {

// The search goes down through nested widgets. Callers take first() and last() as the top and
// bottom of the document, so they depend on the order of the children.
QList<QLabel *> labelsNamed(const QWidget &view, const char *name)
{
    return view.findChildren<QLabel *>(QString::fromLatin1(name));
}

TEST(LegalViewTest, renders_the_date_line_headings_bullets_and_the_online_link)
{
    vantle::test::TestTheme theme;
    theme.setTheme(AppTheme::light);
    // Declared before the view because the opener captures the list by reference.
    QList<QUrl> opened;
    LegalView view(theme, LegalDocument::privacy, [&](const QUrl &url) { opened.append(url); });
    view.resize(600, 700);
    view.show();

    const QList<QLabel *> paragraphs = labelsNamed(view, "legalParagraph");
    ASSERT_FALSE(paragraphs.isEmpty());
    EXPECT_EQ(paragraphs.first()->text(), QStringLiteral("<i>Effective 7 June 2026</i>"));
    EXPECT_TRUE(paragraphs.first()->styleSheet().contains(LegalView::textGrey(false).name()))
        << "the light theme reads its paragraphs in dark grey";
    const QList<QLabel *> headings = labelsNamed(view, "legalHeading");
    ASSERT_EQ(headings.size(), 10);
    EXPECT_EQ(headings.first()->text(), QStringLiteral("In short"));
    EXPECT_TRUE(headings.first()->styleSheet().contains(Color::fromHex(theme.palette().accent).name()));
    const QList<QWidget *> bullets = view.findChildren<QWidget *>(QStringLiteral("legalBullet"));
    EXPECT_EQ(bullets.size(), 13);
    // Index 4 is the fifth bullet. Its text is in the last label found inside it, so the layout of
    // a bullet's children matters here.
    EXPECT_TRUE(
        bullets.at(4)->findChildren<QLabel *>().last()->text().startsWith(QStringLiteral("<b>Credentials</b>")));
    EXPECT_TRUE(paragraphs.last()->text().endsWith(QStringLiteral("<b>support@vantleagent.app</b>.")));

    ASSERT_NE(view.onlineLink(), nullptr);
    EXPECT_EQ(view.onlineLink()->text().contains(QStringLiteral("View this document online")), true);
    const auto linkTarget = QUrl(QStringLiteral("https://vantleagent.app/legal/privacy.html"));
    // Emitting the label's signal stands for a click on the link and needs no mouse position
    // inside the rich text.
    emit view.onlineLink()->linkActivated(linkTarget.toString());
    EXPECT_EQ(opened, QList<QUrl>{linkTarget});
    // Other schemes never reach the browser.
    EXPECT_FALSE(view.openLink(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(view.openLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(view.openLink(QStringLiteral("mailto:support@vantleagent.app")));
    // One entry came from the online link and one from the mail link, so the two refused addresses
    // added nothing.
    EXPECT_EQ(opened.size(), 2);
}

TEST(LegalViewTest, done_and_the_close_control_both_dismiss_the_sheet)
{
    vantle::test::TestTheme theme;
    for (const bool viaDone : {true, false}) {
        LegalSheet sheet(theme, LegalDocument::terms);
        // The spy has to exist before the sheet opens and is clicked, or it could miss the signal.
        QSignalSpy finished(&sheet, &QDialog::finished);
        // open() returns at once, whereas exec() would block here and the clicks below would never
        // run.
        sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_EQ(sheet.size(), QSize(LegalSheet::Width, LegalSheet::Height));
        EXPECT_EQ(sheet.chrome()->titleLabel()->text(), QStringLiteral("Terms of Use"));
        if (viaDone)
            QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
        else
            sheet.chrome()->windowControls()->buttonWidget(WindowControls::Button::close)->click();
        ASSERT_TRUE(waitUntil([&] { return finished.size() == 1; })) << (viaDone ? "Done" : "close");
        EXPECT_FALSE(sheet.isVisible());
    }
}

// Pictures of the privacy policy sheet in a dark and a light theme, for a
// person to look at. Runs only when VANTLE_SCREENSHOT_DIR names a folder.
TEST(LegalViewTest, screenshots_in_dark_and_light)
{
    if (screenshotFolder().isEmpty())
        GTEST_SKIP() << "set VANTLE_SCREENSHOT_DIR to take the pictures";
    vantle::test::TestTheme theme;
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        LegalSheet sheet(theme, LegalDocument::privacy);
        sheet.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The theme's raw value is part of the file name, which keeps the second picture from
        // replacing the first.
        EXPECT_TRUE(saveScreenshot(sheet, QStringLiteral("legal-%1").arg(rawValue(look))));
    }
}

} // namespace
