// Support, About and Software Update in the program's own window: Settings →
// General → Software Update against a version host on loopback, Settings →
// General → About, and Settings → About & Legal → Report a Bug.
#include "WindowServices.h"

#include "accounts/Pricing.h"
#include "app/AppMainWindowViews.h"
#include "app/MacRootView.h"
#include "chrome/SettingsForm.h"
#include "chrome/SettingsRow.h"
#include "chrome/SettingsSwitch.h"
#include "config/SettingsStore.h"
#include "conversation-model/ConversationStore.h"
#include "diagnostics-screen/AboutView.h"
#include "diagnostics-screen/BugReportView.h"
#include "diagnostics-screen/SoftwareUpdateView.h"
#include "diagnostics/BugReportComposer.h"
#include "diagnostics/SystemInfo.h"
#include "platform/UserDefaults.h"
#include "project/ProjectStore.h"
#include "settings/SettingsView.h"
#include "settings/SupportSection.h"
#include "support/LocalHttpServer.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/TestServices.h"
#include "support/UrlCatcher.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <gtest/gtest.h>

using vantle::test::LocalHttpServer;
using vantle::test::saveScreenshot;
using vantle::test::TempProject;
using vantle::test::UrlCatcher;
using vantle::test::waitUntil;
using vantle::test::windowServices;

namespace {

// The search covers the page's whole widget tree, since findChildren descends into children of
// children. The first exact title match wins. No match gives null, which openByClicks passes on so
// that a test stops at its ASSERT_NE instead of clicking nothing.
SettingsRow *rowTitled(QWidget *page, const QString &title)
{
    for (SettingsRow *row : page->findChildren<SettingsRow *>()) {
        if (row->title() == title)
            return row;
    }
    return nullptr;
}

// Gives each test a shown root view that is already on Settings, with its own services and
// loopback host. Some of what SetUp and the tests change lives outside these members (user
// defaults, the price host, the fetch timeout), so a new override of that kind needs its reset in
// TearDown, or it carries over into the next test.
class SupportAboutUpdateInApp : public ::testing::Test
{
protected:
    // Made first, so that it outlives the windows of the test.
    vantle::test::TestServices services;
    // The order matters: the host listens before its url is read, and both download addresses are
    // set before the root view is built, so that whatever the window fetches while starting goes
    // to loopback.
    void SetUp() override
    {

        services.project().setCurrentRoot(QUrl::fromLocalFile(project.path()), true);
        // A failure here leaves SetUp at once. Google Test then skips the test body but still
        // calls TearDown, where resetting the still empty root does no harm.
        ASSERT_TRUE(host.listen());
        UserDefaults::standard().setValue(QString::fromLatin1(SoftwareUpdateModel::AppDownloadBaseKey),
                                          host.url().toString());
        Pricing::setDownloadHostForTesting(host.url());
        root = std::make_unique<MacRootView>(windowServices(services), appMainWindowViews(services));
        root->resize(1000, 820);
        root->show();
        // The button is looked up by its object name, so a new name in the rail has to be carried
        // over here.
        QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
        // The cast gives null when the click led to another view. openByClicks tests for that, and
        // a test that uses settings directly has to assert it first.
        settings = qobject_cast<SettingsView *>(root->currentContent());
    }
    // The root view goes first, so no window is left to react while the shared values are put
    // back. The settings pointer must not be used after that.
    void TearDown() override
    {
        root.reset();
        SoftwareUpdateModel::setFetchTimeoutForTesting(0);
        // Points price fetches at port 9 on loopback, because this test's host goes away with the
        // fixture.
        Pricing::setDownloadHostForTesting(QUrl(QStringLiteral("http://127.0.0.1:9")));
        UserDefaults::standard().remove(QString::fromLatin1(SoftwareUpdateModel::AppDownloadBaseKey));
        services.settings().setSupportEmail(QString::fromLatin1(SettingsStore::DefaultSupportEmail));
        services.settings().setHelpCenterURL(QString::fromLatin1(SettingsStore::DefaultHelpCenterURL));
        services.theme().setTheme(AppTheme::matrix);

        resetProjectRootForTesting();
    }

    // Settings → `section` → the row titled `title`, by clicks.
    QWidget *openByClicks(SettingsPageId section, const QString &title)
    {
        if (!settings)
            return nullptr;
        // Goes back to the first page, whose section rows are clicked next. This lets a test call
        // the method again from a deeper page: with General and Software Update open, the loop
        // pops twice.
        while (settings->depth() > 1)
            settings->pop();
        QTest::mouseClick(settings->row(section), Qt::LeftButton);
        // Only the page now on top is searched, so a row of the same title elsewhere in Settings
        // cannot be hit by mistake.
        SettingsRow *row = rowTitled(settings->currentPage(), title);
        if (!row)
            return nullptr;
        QTest::mouseClick(row, Qt::LeftButton);
        // Whatever page is current after the click is returned, without a check that the click
        // opened one. Callers cast it to the type they expect, and a wrong page then shows up as
        // null.
        return settings->currentPage();
    }

    // The page in a dark and a light theme, saved for a person to look at.
    void pictures(const QString &name)
    {
        // Saves two shots, for example "about-dark" and then "about-light", and ends in the dark
        // theme that the next steps start from. It runs the event loop, so timers and replies can
        // fire during a call; check passing states before it.
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            services.theme().setTheme(theme);
            // Changes that the new theme has posted are delivered and painted before the shot,
            // which could otherwise show the old colours.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(*settings, QStringLiteral("%1-%2").arg(name, theme == AppTheme::light
                                                                                        ? QStringLiteral("light")
                                                                                        : QStringLiteral("dark"))));
        }
        services.theme().setTheme(AppTheme::matrix);
    }

    TempProject project;
    LocalHttpServer host;
    // Declared after the project and the host, so even without the reset in TearDown it would be
    // destroyed before them.
    std::unique_ptr<MacRootView> root;
    SettingsView *settings = nullptr;
};

TEST_F(SupportAboutUpdateInApp, software_update_shows_the_update_row_from_the_loopback_host)
{
    // The general reply is an error, so a request for a path without a route below gets no version
    // from it.
    host.setReply({404, R"({"error": "missing"})"});
    host.setRoute("GET", "/downloads/app-meta.json", {200, R"({"version": "99.1"})"});
    // The two companion files name different versions, so the label shows which one counts:
    // "Download v1.5" is the number from desktop.json, here also the higher one.
    host.setRoute("GET", "/vantleagent/downloads/meta.json", {200, R"({"version": "1.4"})"});
    host.setRoute("GET", "/vantleagent/downloads/desktop.json", {200, R"({"version": "1.5"})"});
    auto *page = qobject_cast<SoftwareUpdateView *>(openByClicks(SettingsPageId::general, "Software Update"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(settings->currentTitle(), QStringLiteral("Software Update"));
    // Nobody has pressed the check button: opening the page starts a check by itself, and the
    // labels are final only once it ends.
    ASSERT_TRUE(waitUntil([&] { return !page->model().checking(); }, 15000));

    EXPECT_TRUE(page->appRow().download->isVisible());
    EXPECT_EQ(page->appRow().download->text(), QStringLiteral("Download — v99.1"));
    EXPECT_EQ(page->appRow().badgeText->text(), QStringLiteral("Update"));
    EXPECT_TRUE(page->companionRow().download->isVisible());
    EXPECT_EQ(page->companionRow().download->text(), QStringLiteral("Download v1.5"));
    EXPECT_EQ(page->companionRow().subtitle->text(), QStringLiteral("Companion not connected"));
    EXPECT_TRUE(page->checkButton()->isEnabled());
    EXPECT_FALSE(page->checkSpinner()->isVisible());
    pictures(QStringLiteral("software-update"));

    // Has to exist before the clicks, so that the links land in its list. They are kept in click
    // order: the app's first, the companion's second.
    UrlCatcher web(QStringLiteral("http"));
    QTest::mouseClick(page->appRow().download, Qt::LeftButton);
    QTest::mouseClick(page->companionRow().download, Qt::LeftButton);
    ASSERT_EQ(web.urls.size(), 2);
    // Only the paths are compared, which keeps the test independent of the port the host listens
    // on.
    EXPECT_EQ(web.urls.at(0).path(), QStringLiteral("/downloads/vantle-agent-linux-x86_64.tar.gz"));
    EXPECT_EQ(web.urls.at(1).path(), QStringLiteral("/vantleagent/download.html"));
}

TEST_F(SupportAboutUpdateInApp, a_check_shows_spinners_and_a_silent_host_ends_in_the_warning_icon)
{
    LocalHttpServer::Reply silent;
    // With a reply that never comes, the timeout is the one thing that can end the check.
    silent.hang = true;
    host.setReply(silent);
    // Set before the page opens, because opening it already starts the fetches.
    SoftwareUpdateModel::setFetchTimeoutForTesting(400);
    auto *page = qobject_cast<SoftwareUpdateView *>(openByClicks(SettingsPageId::general, "Software Update"));
    ASSERT_NE(page, nullptr);
    // There is no wait before this: the check must be running as soon as the click returns. The
    // spinner checks come before the pictures, since the timeout may end the check while those run
    // the event loop.
    ASSERT_TRUE(page->model().checking());
    EXPECT_TRUE(page->appRow().badgeSpinner->isVisible());
    EXPECT_TRUE(page->companionRow().badgeSpinner->isVisible());
    EXPECT_TRUE(page->checkSpinner()->isVisible());
    EXPECT_FALSE(page->checkButton()->isEnabled());
    pictures(QStringLiteral("software-update-checking"));

    ASSERT_TRUE(waitUntil([&] { return !page->model().checking(); }, 15000));
    EXPECT_EQ(page->model().appStatus().state, SoftwareUpdateModel::State::error);
    EXPECT_TRUE(page->appRow().badgeIcon->isVisible());
    EXPECT_FALSE(page->appRow().badgeText->isVisible());
    EXPECT_FALSE(page->appRow().download->isVisible());
    EXPECT_FALSE(page->companionRow().download->isVisible());

    // Leaving during a check ends it; the next visit checks afresh.
    QTest::mouseClick(page->checkButton(), Qt::LeftButton);
    ASSERT_TRUE(page->model().checking());
    // The page is left in the middle of a check and opened anew. The pointer is taken again
    // because the old page has been popped.
    page = qobject_cast<SoftwareUpdateView *>(openByClicks(SettingsPageId::general, "Software Update"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->model().checking());
    EXPECT_EQ(page->companionRow().subtitle->text(), QStringLiteral("Companion not connected"));
}

TEST_F(SupportAboutUpdateInApp, about_shows_this_computer)
{
    auto *page = qobject_cast<AboutView *>(openByClicks(SettingsPageId::general, "About"));
    ASSERT_NE(page, nullptr);
    // Expected values come from SystemInfo at run time, so the test holds on whichever computer
    // runs it. The system's name serves as the label of its row.
    EXPECT_EQ(page->value(QStringLiteral("Name")), SystemInfo::deviceName());
    EXPECT_EQ(page->value(SystemInfo::osName()), SystemInfo::osVersion());
    EXPECT_EQ(page->value(QStringLiteral("Model")), SystemInfo::hardwareModel());
    EXPECT_EQ(page->form()->sections().size(), 3);
    pictures(QStringLiteral("about"));
}

TEST_F(SupportAboutUpdateInApp, report_a_bug_opens_the_composer_and_sends_a_mail)
{
    ASSERT_NE(settings, nullptr);
    // Both support addresses are settings.
    services.settings().setSupportEmail(QStringLiteral("help@example.org"));
    // Both are set before the page with the support rows is opened, and TearDown puts the defaults
    // back.
    services.settings().setHelpCenterURL(QStringLiteral("https://help.example.org/start"));
    QTest::mouseClick(settings->row(SettingsPageId::about), Qt::LeftButton);
    auto *support = settings->currentPage()->findChild<SupportSection *>();
    ASSERT_NE(support, nullptr);
    pictures(QStringLiteral("about-legal-support"));
    // Stays in place to the end of the test, so its count adds up: the feedback mail is the first
    // url and the bug report the second.
    UrlCatcher mail(QStringLiteral("mailto"));
    QTest::mouseClick(support->feedbackRow(), Qt::LeftButton);
    ASSERT_EQ(mail.urls.size(), 1);
    // Full decoding turns the percent-encoded blank of the subject back into a plain one. The
    // address of a mailto url is its path.
    EXPECT_EQ(QUrlQuery(mail.urls.first()).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("VantleAgent feedback"));
    EXPECT_EQ(mail.urls.first().path(), QStringLiteral("help@example.org"));

    UrlCatcher web(QStringLiteral("https"));
    QTest::mouseClick(support->helpRow(), Qt::LeftButton);
    EXPECT_EQ(web.urls, QList<QUrl>{QUrl(QStringLiteral("https://help.example.org/start"))});

    QTest::mouseClick(support->reportRow(), Qt::LeftButton);
    auto *composer = qobject_cast<BugReportView *>(settings->currentPage());
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(settings->currentTitle(), QStringLiteral("Report a Bug"));
    EXPECT_EQ(settings->backButton()->text(), QStringLiteral("About && Legal")) << "an ampersand, not a shortcut";
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    EXPECT_EQ(composer->sendButton()->text(), QStringLiteral("Send to help@example.org"));
    QPlainTextEdit *description = composer->field(QStringLiteral("Description"));
    // A blank, a line break and a blank make the field non-empty but still not a description, so
    // Send stays off. They are not deleted: the next keys follow them, giving " \n The app quits".
    QTest::keyClicks(description, QStringLiteral(" "));
    QTest::keyClick(description, Qt::Key_Return);
    QTest::keyClicks(description, QStringLiteral(" "));
    EXPECT_FALSE(composer->sendButton()->isEnabled());
    QTest::keyClicks(composer->field(QStringLiteral("Description")), QStringLiteral("The app quits"));
    QTest::keyClicks(composer->field(QStringLiteral("Actual")), QStringLiteral("It closed"));
    EXPECT_TRUE(composer->sendButton()->isEnabled());
    EXPECT_TRUE(composer->logSwitch()->isChecked());
    pictures(QStringLiteral("bug-report"));

    // Turns the log off, which was on from the start; the mail must then have no log part.
    QTest::mouseClick(composer->logSwitch(), Qt::LeftButton);
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    // The wait accepts two or more and the next line exactly two, so a mail sent twice fails.
    ASSERT_TRUE(waitUntil([&] { return mail.urls.size() >= 2; }));
    ASSERT_EQ(mail.urls.size(), 2);
    QString body = QUrlQuery(mail.urls.last()).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    // Line breaks are brought to one form, so that the comparison holds for either kind.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The typed blanks come back untrimmed after the heading, and the empty steps field still has
    // its own heading.
    EXPECT_TRUE(body.startsWith(QStringLiteral("Description:\n \n The app quits\n\nSteps to reproduce:")))
        << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("Logs (tail)")));
    EXPECT_FALSE(composer->statusLabel()->isVisible());

    // From here on the opener reports failure, as it would with no mail program. The composer has
    // to say so and keep the typed text.
    composer->setOpenURL([](const QUrl &) { return false; });
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return composer->statusLabel()->isVisible(); }));
    EXPECT_EQ(composer->statusLabel()->text(), BugReportComposer::noMailProgramText());
    EXPECT_EQ(composer->field(QStringLiteral("Actual"))->toPlainText(), QStringLiteral("It closed"));
    // The line under Send, scrolled into the picture once the form has laid it out.
    QCoreApplication::sendPostedEvents();
    QScrollBar *scroll = composer->findChild<SettingsForm *>()->verticalScrollBar();
    scroll->setValue(scroll->maximum());
    pictures(QStringLiteral("bug-report-no-mail"));
}

} // namespace
