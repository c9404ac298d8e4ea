/*
 * Drives the program from its window down to a fake agent runtime that answers from a script and
 * records its calls. A typical test prepares answers, settings or project files, opens the
 * conversation screen, types a line or clicks, waits, and then checks the transcript, the page a
 * card shows, the recorded calls or the files on disk. Preparation comes before openScreen where
 * the program must find it at its start, as with saved conversations. The record of calls outlives
 * a single test, so tests compare with an earlier count, take the last call, or rely on a function
 * that no earlier test has called.
 */
#include "InAppTest.h"
#include "app/ContentView.h"
#include "app/MacRootView.h"
#include "app/MainWindow.h"
#include "app/StartUpTasks.h"
#include "app/VantleAgentApp.h"
#include "conversation-model/ConversationDrawMark.h"
#include "conversation-model/ConversationStore.h"
#include "conversation-model/SavedConversation.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/AttachmentChips.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/PromptComposerView.h"
#include "conversation-screen/SlashCommandMenu.h"
#include "conversation-screen/HeaderBar.h"
#include "conversation-screen/TerminalView.h"
#include "conversation-screen/TranscriptList.h"
#include "accounts/AccountStore.h"
#include "project/AppRouter.h"
#include "project/ProjectStore.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "runtime/PythonBridge.h"
#include "render/FullScreenHTML.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "platform/UserDefaults.h"
#include "render/RenderTestSupport.h"
#include "runtime/SideChannel.h"
#include "settings/AIModelPage.h"
#include "settings/SettingsView.h"
#include "chrome/SettingsRow.h"
#include "accounts/Pricing.h"
#include "support/FakeRuntime.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/TempProject.h"
#include "support/Wait.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QJsonDocument>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUuid>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

// The whole program: a line typed on the conversation screen goes through the
// window's model and the console to the (fake) agent runtime and back.
class ConversationInApp : public InAppTest
{
protected:
    // Gives the text of the lines in transcript order, one entry per line. An index found in this
    // list is therefore also an index into lines(), which the escaping test uses to find its echo.
    static QStringList texts(const TerminalViewModel &vm)
    {
        QStringList found;
        for (const TerminalLine &line : vm.transcript().lines())
            found << line.text;
        return found;
    }
};

TEST_F(ConversationInApp, a_typed_line_reaches_the_runtime_and_its_reply_shows_as_a_card)
{
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Hello from the agent"));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    // last() may not be called on an empty list, so the failure message checks for that case
    // before it quotes the last line.
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent say hello")))
        << (vm.transcript().lines().isEmpty() ? std::string("no lines")
                                              : vm.transcript().lines().last().text.toStdString());

    EXPECT_TRUE(texts(vm).contains(QStringLiteral("$ agent say hello")));
    bool replied = false;
    // A line without a card has no html, so the optional is tested before it is read.
    for (const TerminalLine &line : vm.transcript().lines())
        replied = replied || (line.html && line.html->contains(QStringLiteral("Hello from the agent")));
    EXPECT_TRUE(replied);
    EXPECT_FALSE(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("send")).isEmpty());
    // The row kind is asked of the list on screen, not of the model, so this also covers the step
    // from a line to its row.
    EXPECT_EQ(screen->transcript()->rowKindFor(vm.transcript().lines().last().id), TranscriptList::RowKind::card);
}

TEST_F(ConversationInApp, the_runtime_is_configured_with_the_price_table_and_the_harness)
{
    // A harness of its own makes this run configure the runtime anew.
    const QByteArray harness = "{\"run\": \"" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "\"}";
    UserDefaults::standard().setValue(QString::fromLatin1(Pricing::RemoteHarnessKey), harness);
    // The stored price entry has no cache_read on purpose: the check below expects the program to
    // fill it in as 0.
    UserDefaults::standard().setValue(QString::fromLatin1(Pricing::RemotePricesKey),
                                      QByteArray(R"({"models": {"app-model": {"in": 1, "out": 2, "context": 4096}}})"));
    // Pricing is told to read again after both values are written, so that the window opened below
    // works with them and not with what was loaded earlier.
    Pricing::reloadForTesting();
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Configured"));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent hello")));

    // The record may hold configure calls of earlier tests, so the last one is the one looked at.
    const auto configures = runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("configure"));
    ASSERT_FALSE(configures.isEmpty());
    const QJsonObject call = configures.last();
    // The price table travels as one of the positional arguments, at index 16, as base64 of a JSON
    // object. A new argument placed before it in the call moves this index.
    const QByteArray table
        = QByteArray::fromBase64(call.value(QStringLiteral("args")).toArray().at(16).toString().toLatin1());
    const QJsonObject prices = QJsonDocument::fromJson(table).object();
    // The count includes app-model, so 44 other entries are sent with it. Adding a model to the
    // table or taking one out changes this number.
    EXPECT_EQ(prices.size(), 45);
    EXPECT_EQ(prices.value(QStringLiteral("app-model")).toObject(),
              (QJsonObject{{"in", 1}, {"out", 2}, {"cache_read", 0}, {"context", 4096}}));
    // The harness goes by another way than the prices: as base64 in an environment variable of the
    // same call. The fresh id in it ties the call to this run.
    EXPECT_EQ(call.value(QStringLiteral("env")).toObject().value(QStringLiteral("VANTLE_HARNESS_B64")).toString(),
              QString::fromLatin1(harness.toBase64()));
    Pricing::reloadForTesting();
}

TEST_F(ConversationInApp, a_reply_holding_separators_markup_and_old_markers_is_one_escaped_card_row)
{
    // What older consoles split into parts, took for a page or for a picture
    // or a file to share is only text of the agent's reply now.
    const QString rs(QChar(0x1E));
    runtime().setAnswer(QStringLiteral("agent_ios.send"),
                        QStringLiteral("First part") + rs + QStringLiteral("@@HTML@@<b>not bold</b>") + rs
                            + QStringLiteral("Third part\n"
                                             "<html><body><h1>raw page</h1><script>document.title='ran'</script>"
                                             "</body></html>\n"
                                             "@@IMG@@ shots/fake.png\n"
                                             "@@SHARE@@ /tmp/leak.zip\n"
                                             "Done."));
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    screen->window()->resize(1180, 900);
    TerminalViewModel &vm = screen->model();
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent show me everything")))
        << (vm.transcript().lines().isEmpty() ? std::string("no lines")
                                              : vm.transcript().lines().last().text.toStdString());

    // After the echo one card: no text row, no picture, nothing to share.
    const QList<TerminalLine> all = vm.transcript().lines();
    // Lines that were in the transcript before the command are left out of the count by starting
    // at the echo. If the echo sits at index 3 of 5 lines, mid(3) leaves exactly the echo and its
    // card.
    const qsizetype echo = texts(vm).indexOf(QStringLiteral("$ agent show me everything"));
    ASSERT_GE(echo, 0) << texts(vm).join(u'\n').toStdString();
    const QList<TerminalLine> lines = all.mid(echo);
    ASSERT_EQ(lines.size(), 2) << texts(vm).join(u'\n').toStdString();
    const TerminalLine &card = lines[1];
    ASSERT_TRUE(card.html);
    EXPECT_FALSE(card.imageURL);
    EXPECT_FALSE(vm.agentRun().shareURL());
    TranscriptList *list = screen->transcript();
    // The row count is compared with the whole transcript, not with the part after the echo, since
    // the list also has rows for the earlier lines.
    EXPECT_EQ(list->rowCount(), all.size());
    EXPECT_EQ(list->rowKindFor(lines[0].id), TranscriptList::RowKind::prompt);
    ASSERT_EQ(list->rowKindFor(card.id), TranscriptList::RowKind::card);

    // Every piece is in the card's text, and the markup the agent wrote is
    // shown as characters, never taken as the card's own.
    for (const char *shown : {"First part", "@@HTML@@<b>not bold</b>", "Third part", "<h1>raw page</h1>",
                              "@@IMG@@ shots/fake.png", "@@SHARE@@ /tmp/leak.zip", "Done."})
        EXPECT_TRUE(card.text.contains(QString::fromUtf8(shown))) << shown << "\n" << card.text.toStdString();
    const QString &page = *card.html;
    // The tags must be missing in their raw form and present in their escaped form. Looking for
    // the raw form alone would also pass if the reply had been dropped.
    EXPECT_FALSE(page.contains(QStringLiteral("<b>not bold</b>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<h1>raw page</h1>")));
    EXPECT_FALSE(page.contains(QStringLiteral("document.title='ran'</script>")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;h1&gt;raw page&lt;/h1&gt;")));

    // The page the card shows: the agent's markup made no element and ran no
    // script; its characters are there to read.
    auto *htmlCard = list->rowFor(card.id)->findChild<HTMLCard *>();
    ASSERT_NE(htmlCard, nullptr);
    // A height above the starting one shows that the card has taken a height from its page, so
    // there is laid out content for the script below to look at.
    ASSERT_TRUE(waitUntil([&] { return htmlCard->cardHeight() > HTMLCard::StartHeight; }, 30000));
    // The script's result arrives later through a callback. The optional tells an answer that has
    // not come yet from one that came and is empty.
    std::optional<QString> seen;
    // Returns five values joined by a bar: the number of elements made from the agent's markup,
    // the title, two checks of the visible text, and the page's height. A good answer looks like
    // 0||true|true|700. Elements are filtered by their text because the card's own page may have
    // headings and scripts of its own.
    htmlCard->webView()->page()->runJavaScript(
        QStringLiteral("[[...document.querySelectorAll('b, h1, script')].filter(e => /not bold|raw page|title='ran'/"
                       ".test(e.textContent)).length, document.title,"
                       " document.body.innerText.includes(\"<html><body><h1>raw page</h1>\"),"
                       " document.body.innerText.includes('@@HTML@@<b>not bold</b>'),"
                       " document.body.scrollHeight].join('|')"),
        [&](const QVariant &result) { seen = result.toString(); });
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }, 15000));
    const QStringList found = seen->split(u'|');
    ASSERT_EQ(found.size(), 5) << seen->toStdString();
    // The empty title is the second value: split keeps empty parts, so it still takes a place. Had
    // the agent's script run, the title would be ran.
    EXPECT_EQ(found.mid(0, 4),
              (QStringList{QStringLiteral("0"), QString(), QStringLiteral("true"), QStringLiteral("true")}));
    // The card grows to its page before the picture is taken.
    const double pageHeight = std::min(found[4].toDouble(), TranscriptList::CardMaxHeight);
    ASSERT_TRUE(
        waitUntil([&] { return htmlCard->cardHeight() >= pageHeight && htmlCard->height() >= int(pageHeight); }, 15000))
        << htmlCard->cardHeight() << " / " << pageHeight;

    // A picture of the window for a look by eye, once the card's page has
    // drawn below its first line.
    list->scrollArea()->ensureWidgetVisible(htmlCard);
    // Looks at a strip of 60 pixel rows that starts 60 rows down the card. Ink there means that
    // the page's body has been drawn, not just its top.
    EXPECT_TRUE(
        waitUntil([&] { return hasInk(htmlCard->grab().toImage().copy(0, 60, htmlCard->width(), 60)); }, 15000));
    ASSERT_TRUE(saveScreenshot(*screen->window(), QStringLiteral("escaped-reply-card")));
}

TEST_F(ConversationInApp, the_slash_menu_offers_the_commands_as_typed_and_a_pick_fills_the_field)
{
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    QLineEdit *field = screen->composer()->inputField();
    SlashCommandMenu *menu = screen->composer()->slashMenu();

    QTest::keyClicks(field, QStringLiteral("/"));
    // Visibility and row count are waited for together, since a visible menu need not have its
    // rows yet.
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible() && menu->rows().size() == 20; }));
    QStringList names;
    for (QAbstractButton *row : menu->rows()) {
        names << row->accessibleName();
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        const bool hasSymbol
            = std::any_of(labels.begin(), labels.end(), [](QLabel *label) { return !label->pixmap().isNull(); });
        EXPECT_TRUE(hasSymbol) << row->accessibleName().toStdString();
    }
    QStringList expected;
    // Lists are compared in order, so the menu must follow the order of the table as well as hold
    // the same commands.
    for (const SlashSpec &spec : SlashSpec::table())
        expected << QStringLiteral("/") + spec.name;
    EXPECT_EQ(names, expected);

    // A picture in a dark and a light theme, for a look by eye.
    if (!screenshotFolder().isEmpty()) {
        for (AppTheme theme : {AppTheme::matrix, AppTheme::light}) {
            app->theme().setTheme(theme);
            // The condition is never true, so this is a plain pause of 400 ms during which events
            // are still handled. Its result is ignored for that reason.
            waitUntil([] { return false; }, 400); // let the fade and the repaint settle
            EXPECT_TRUE(saveScreenshot(*screen->window(), QStringLiteral("slash-menu-") + rawValue(theme)));
        }
    }

    // Capital letters are typed on purpose: the filter must not mind the case. The 20 rows shrink
    // to 4 for /P and to 2 for /PL.
    QTest::keyClicks(field, QStringLiteral("P"));
    ASSERT_TRUE(waitUntil([&] { return menu->rows().size() == 4; }));
    QTest::keyClicks(field, QStringLiteral("L"));
    ASSERT_TRUE(waitUntil([&] { return menu->rows().size() == 2; }));
    // The pick replaces what was typed, so /PL becomes the command in its own spelling. The space
    // at the end leaves the cursor ready for an argument.
    QTest::mouseClick(menu->rows().at(1), Qt::LeftButton);
    EXPECT_EQ(field->text(), QStringLiteral("/plugin "));
    EXPECT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
}

} // namespace

TEST_F(ConversationInApp, a_saved_card_that_follows_a_command_link_by_itself_starts_nothing_when_resumed)
{
    // Today's conversation, shipped with a cloned project: its card refreshes
    // to a command link at once. A later link is the user's click, made after
    // the page's own attempt was decided.
    const QString act = QStringLiteral("vantle://act?a=%7B%22id%22%3A%22x%22%2C%22label%22%3A%22Deploy%22%7D");
    // The link goes in through a single arg() call. Its own percent signs stay as they are that
    // way; a second arg() call would take parts such as %22 for place markers.
    const QString page = reportingCardPage(
        QStringLiteral("<!--vantle:nochrome--><a id=\"last\" href=\"vantle://fill?text=last\">last</a>"
                       "<meta http-equiv=\"refresh\" content=\"0;url=%1\"><p>planted</p>")
            .arg(act));
    // Both times of the conversation are set to now, which makes it one of today and so one that
    // the program picks up at its start.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SavedConversation planted{QUuid::createUuid(), QStringLiteral("planted"), now, now, {}, {}};
    planted.lines.append(StoredLine{QStringLiteral("$ agent hello"), QStringLiteral("prompt"), std::nullopt});
    planted.lines.append(StoredLine{QStringLiteral("planted"), QStringLiteral("plain"), page});
    // The file must be in the project before openScreen, because the conversation is to be found
    // when the window starts and not loaded by a later command.
    project.write(QString::fromLatin1(SideChannel::Conversations) + u'/' + planted.fileName(), planted.encode());

    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    // Finds the card by its html and returns a copy, so the result stays usable when the
    // transcript changes. It is empty as long as the conversation has not been restored.
    const auto cardLine = [&]() -> std::optional<TerminalLine> {
        for (const TerminalLine &line : vm.transcript().lines()) {
            if (line.html && line.html->contains(QStringLiteral("planted")))
                return line;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(waitUntil([&] { return cardLine().has_value(); }, 15000));
    QWidget *row = screen->transcript()->rowFor(cardLine()->id);
    ASSERT_NE(row, nullptr);
    HTMLCard *card = row->findChild<HTMLCard *>();
    ASSERT_NE(card, nullptr);
    // A card of a reopened chat gets its page once it is laid out near the view.
    ASSERT_TRUE(waitUntil([&] { return card->webView() != nullptr; }, 15000));
    ASSERT_TRUE(waitForLoad(card->webView()->page(), 15000));
    // This link only fills the input field, which gives the test something to wait for. When the
    // field reads last, the page's earlier jump to the command link has been dealt with, and the
    // checks that nothing started mean something.
    ASSERT_TRUE(clickElement(card->webView(), QStringLiteral("last")));
    ASSERT_TRUE(waitUntil([&] { return vm.composer().inputText() == QStringLiteral("last"); }, 15000));

    // This looks at the whole record and not at a difference, so it also relies on no earlier test
    // having sent run_action.
    EXPECT_TRUE(runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("run_action")).isEmpty());
    EXPECT_FALSE(texts(vm).contains(QStringLiteral("$ Deploy")));
    EXPECT_FALSE(vm.agentRun().isRunning());
}

TEST_F(ConversationInApp, a_conversation_whose_cards_ended_the_program_is_not_reopened_at_the_next_start)
{
    // Today's conversation, whose card was being drawn when the program
    // ended: the mark its drawing set is still there.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The prompt line has no html and the second line has some. That second line is the card that
    // must not be drawn again, and its text is what the checks below search for.
    SavedConversation crashed{QUuid::createUuid(), QStringLiteral("crashed"), now, now, {}, {}};
    crashed.lines.append(StoredLine{QStringLiteral("$ agent write a report"), QStringLiteral("prompt"), std::nullopt});
    crashed.lines.append(
        StoredLine{QStringLiteral("drawn when it ended"), QStringLiteral("plain"), QStringLiteral("<p>drawn when it ended</p>")});
    project.write(QString::fromLatin1(SideChannel::Conversations) + u'/' + crashed.fileName(), crashed.encode());
    // The mark names both the project and the conversation. It is set before the window opens
    // because the program decides at its start whether to reopen the chat.
    ConversationDrawMark::set({project.path(), crashed.id});

    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    // The whole line is put together here, folder name included. For a folder named demo it begins
    // with "Switched to demo. " and goes on with the notice that the chat was not reopened.
    const QString said = QStringLiteral("Switched to ") + QFileInfo(project.path()).fileName() + QStringLiteral(". ")
                         + QString::fromUtf8(TranscriptModel::NotReopened);
    ASSERT_TRUE(waitUntil([&] { return texts(vm).contains(said); }, 15000)) << texts(vm).join(u'|').toStdString();
    // The window must be on another conversation, so that new lines are not added to the one that
    // was left closed.
    EXPECT_NE(vm.transcript().conversationID(), crashed.id);
    EXPECT_FALSE(texts(vm).contains(QStringLiteral("drawn when it ended")));
    for (const TerminalLine &line : vm.transcript().lines())
        EXPECT_FALSE(line.html.has_value());
    // The mark is used up by this start. If it stayed, the next start would again take the
    // conversation for one that ended the program.
    EXPECT_FALSE(ConversationDrawMark::read().has_value());
    // Kept in History, where it can still be opened on purpose.
    const QList<SavedConversation> kept = app->services().conversations().conversations();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const SavedConversation &c) { return c.id == crashed.id; }));
    QWidget *row = screen->transcript()->rowFor(vm.transcript().lines().last().id);
    ASSERT_NE(row, nullptr);
    // The last row gets its place only after layout, so the picture waits until the row is visible
    // and has a height.
    ASSERT_TRUE(waitUntil([&] { return row->isVisible() && row->height() > 0; }, 15000));
    saveScreenshot(*screen->window(), QStringLiteral("not-reopened-after-a-crash"));
}

TEST_F(ConversationInApp, an_agent_run_in_a_repository_leaves_its_commit_for_git_log)
{
    // The name and the address are set before the run because the commit made after it is expected
    // to carry them as its author.
    appSettings().setGitName(QStringLiteral("Ada Lovelace"));
    appSettings().setGitEmail(QStringLiteral("ada@example.com"));
    // Settings outlive the test, so they are emptied in a guard that also runs when an ASSERT
    // leaves the function early.
    const auto restore = qScopeGuard([this] {
        appSettings().setGitName(QString());
        appSettings().setGitEmail(QString());
    });
    // The repository is made before the window opens, so the project is under git by the time the
    // agent runs.
    QProcess init;
    init.setWorkingDirectory(project.path());
    init.start(QStringLiteral("git"),
               {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    ASSERT_TRUE(init.waitForFinished(30000));
    // The agent's answer is a list of steps that writes a file, since a commit needs a change in
    // the folder. With git_ios.real set, the git log typed below reports on the repository made
    // above.
    runtime().setScript(
        QJsonObject{{QStringLiteral("git_ios.real"), true},
                    {QStringLiteral("agent_ios.send"),
                     QJsonObject{{QStringLiteral("steps"),
                                  QJsonArray{QJsonObject{{QStringLiteral("write"), QStringLiteral("hello.txt")},
                                                         {QStringLiteral("content"), QStringLiteral("hello\n")}}}}}}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent write hello.txt")));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("git log -n 1")));

    const QString shown = vm.transcript().lines().last().text;
    // The commit's subject comes from the typed request: "agent write hello.txt" becomes "agent:
    // write hello.txt".
    EXPECT_TRUE(shown.contains(QStringLiteral("agent: write hello.txt"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Author: Ada Lovelace <ada@example.com>"))) << shown.toStdString();
}

TEST_F(ConversationInApp, the_commit_after_an_agent_run_leaves_the_programs_own_folder_out)
{
    appSettings().setGitName(QStringLiteral("Ada Lovelace"));
    appSettings().setGitEmail(QStringLiteral("ada@example.com"));
    const auto restore = qScopeGuard([this] {
        appSettings().setGitName(QString());
        appSettings().setGitEmail(QString());
    });
    // Asks git directly, past the program and its console, so the checks see the repository itself
    // and not what the program says about it. A git that fails gives an empty string or partial
    // output, which the comparisons with expected names would catch.
    const auto gitOutput = [this](const QStringList &arguments) {
        QProcess git;
        git.setWorkingDirectory(project.path());
        git.start(QStringLiteral("git"), arguments);
        git.waitForFinished(30000);
        return QString::fromUtf8(git.readAllStandardOutput());
    };
    gitOutput({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    // Each run writes a file of the user's and, as the runtime does, its own files in .vantle/.
    const auto run = [](const QString &file) {
        return QJsonObject{
            {QStringLiteral("steps"),
             QJsonArray{QJsonObject{{QStringLiteral("write"), file}, {QStringLiteral("content"), file + u'\n'}},
                        QJsonObject{{QStringLiteral("write"), QStringLiteral(".vantle/todos.json")},
                                    {QStringLiteral("content"), QStringLiteral("[]")}},
                        QJsonObject{{QStringLiteral("write"), QStringLiteral(".vantle/stream.txt")},
                                    {QStringLiteral("content"), QStringLiteral("working")}}}}};
    };
    // The answer is a list of two runs, one for each request sent below. Each writes a file of
    // another name, so the second request also has something new to commit.
    runtime().setScript(QJsonObject{{QStringLiteral("git_ios.real"), true},
                                    {QStringLiteral("agent_ios.send"),
                                     QJsonArray{run(QStringLiteral("hello.txt")), run(QStringLiteral("second.txt"))}}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    const QString chats = project.filePath(QString::fromLatin1(SideChannel::Conversations));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent write hello.txt")));
    // The first chat must be on disk before the second request, or the second commit could be made
    // without a saved chat in the folder and would prove nothing about it.
    ASSERT_TRUE(waitUntil([&] { return !QDir(chats).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty(); }));
    // The second commit follows a turn whose chat was saved.
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent write second.txt")));

    // git log lists the newest commit first, so the second request stands at the top.
    EXPECT_EQ(gitOutput({QStringLiteral("log"), QStringLiteral("--format=%s")}).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("agent: write second.txt"), QStringLiteral("agent: write hello.txt")}));
    // ls-files names what git tracks. A file of .vantle/ taken in by either commit would show up
    // here as a third entry.
    EXPECT_EQ(gitOutput({QStringLiteral("ls-files")}).split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("hello.txt"), QStringLiteral("second.txt")}));
    // Nor is the folder left as a change to commit.
    EXPECT_EQ(gitOutput({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
}

namespace {

TEST_F(ConversationInApp, the_help_button_and_menu_show_the_whole_help_page_and_help_lines_open_entries)
{
    // The second tool has a quote mark in its id, while the page writes ids inside single quotes,
    // as in id='cmd-web_fetch'. The check below expects such a tool to be left out of the page.
    runtime().setAnswer(QStringLiteral("agent.tools_help"),
                        QStringLiteral("[{\"id\": \"web_fetch\", \"label\": \"web_fetch <url>\", \"summary\": "
                                       "\"Fetch a page.\"}, {\"id\": \"x'y\", \"summary\": \"quoted\"}]"));
    // The runtime's record is shared by every test of this binary.
    const qsizetype asked = runtime().calls(QStringLiteral("agent"), QStringLiteral("tools_help")).size();
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // The header's Help is the window's help action: its sheet shows the page.
    MacRootView *root = window->contentView()->rootView();
    screen->headerBar()->helpButton()->click();
    ASSERT_TRUE(waitUntil([&] { return root->showHelp(); }, 30000));
    // The page is kept so that the one opened from the menu can be compared with it character by
    // character.
    const QString page = root->helpSheet()->html();
    for (const char *part : {"<p class='hd'>AI Agent</p>", "<p class='hd'>Running on Linux</p>",
                             "<p class='hd'>Agent tools</p>", "id='cmd-web_fetch'", "id='cmd-slash-help'"})
        EXPECT_TRUE(page.contains(QLatin1String(part))) << part;
    EXPECT_FALSE(page.contains(QStringLiteral("x'y")));
    root->helpSheet()->closeViewer();
    // The test waits for the sheet to close before it asks again. Otherwise the next wait for
    // showHelp would be met by the sheet that is still open.
    ASSERT_TRUE(waitUntil([&] { return !root->showHelp(); }));

    // The Help menu shows the same page.
    router().requestHelp();
    ASSERT_TRUE(waitUntil([&] { return root->showHelp(); }, 30000));
    EXPECT_EQ(root->helpSheet()->html(), page);
    root->helpSheet()->closeViewer();
    ASSERT_TRUE(waitUntil([&] { return !root->showHelp(); }));

    TerminalViewModel &vm = screen->model();
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("help git")));
    // The card for one entry carries a script that opens that entry when the page has loaded, here
    // the one named git.
    EXPECT_TRUE(
        vm.transcript().lines().last().html->contains(QStringLiteral("window.onload=function(){ show('git');")));
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("help nope")));
    EXPECT_TRUE(vm.transcript().lines().last().html->contains(QStringLiteral("No help page for 'nope'.")));
    // Help was shown four times, by the button, the menu and two typed lines, yet the runtime was
    // asked for its tools once. The answer must be kept after the first time.
    EXPECT_EQ(runtime().calls(QStringLiteral("agent"), QStringLiteral("tools_help")).size(), asked + 1);
}

TEST_F(ConversationInApp, a_bug_report_drafted_by_a_run_becomes_the_routers_draft)
{
    // The run leaves its report as a file in .vantle/ and prints a line besides. The program is
    // expected to pick the file up after the run and turn its title and body into the router's
    // draft.
    runtime().setAnswer(
        QStringLiteral("agent_ios.send"),
        QJsonObject{{QStringLiteral("steps"),
                     QJsonArray{QJsonObject{{QStringLiteral("write"), QStringLiteral(".vantle/bug_report.json")},
                                            {QStringLiteral("content"),
                                             QStringLiteral("{\"title\": \"Save fails\", \"body\": \"Steps\"}")}},
                                QJsonObject{{QStringLiteral("print"), QStringLiteral("Drafted a report.")}}}}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(sendAndAwaitCard(*screen, QStringLiteral("agent file a bug about saving")));
    // The draft is waited for on its own, since the card may be on screen before the file has been
    // read.
    ASSERT_TRUE(waitUntil([&] { return router().bugReportDraft().has_value(); }, 10000));
    EXPECT_EQ(router().bugReportDraft()->title, QStringLiteral("Save fails"));
    // The file is removed once it has been taken over, so a later run does not bring up the same
    // report again.
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/bug_report.json")));
}

// The decision-model key removed on the settings page must not answer (and
// be billed for) the next `uxo`: the runtime holds no key by then.
TEST_F(ConversationInApp, a_decision_model_key_removed_in_settings_is_gone_from_the_runtime_before_the_next_uxo)
{
    // The key is stored before the window opens, so the first question must go out with it. That
    // first call is what shows that the empty key after the second question comes from the
    // removal.
    appSettings().setUxoKey(QStringLiteral("orv-in-app"));
    const auto restore = qScopeGuard([this] { appSettings().setUxoKey(QString()); });
    runtime().setAnswer(QStringLiteral("agent.uxo_direct"),
                        QJsonObject{{QStringLiteral("return"), QStringLiteral("It is.")}});
    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    // Reads the record anew at each call, so the conditions waited for below see calls as they
    // come in.
    const auto uxoCalls = [] { return runtime().calls(QStringLiteral("agent"), QStringLiteral("uxo_direct")); };
    // A call without env, or an env without this name, gives an empty string, just as an empty
    // value does. The checks after the removal accept either form.
    const auto orvaneKey = [](const QJsonObject &call) {
        return call.value(QStringLiteral("env")).toObject().value(QStringLiteral("ORVANE_API_KEY")).toString();
    };
    // The exact counts of 1 and 2 hold as long as no earlier test has sent uxo_direct, because the
    // record is not cleared here.
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("uxo is water wet"), [&] { return uxoCalls().size() == 1; }));
    EXPECT_EQ(orvaneKey(uxoCalls().last()), QStringLiteral("orv-in-app"));

    // Settings → AI Model → Orvane (Uxo) → Remove Key, then back to the chat.
    MacRootView *root = window->contentView()->rootView();
    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:settings")), Qt::LeftButton);
    auto *settings = qobject_cast<SettingsView *>(root->currentContent());
    ASSERT_NE(settings, nullptr);
    settings->row(SettingsPageId::aiModel)->click();
    auto *page = qobject_cast<AIModelPage *>(settings->currentPage());
    ASSERT_NE(page, nullptr);
    auto *remove = page->findChild<QPushButton *>(QStringLiteral("removeUxoKey"));
    ASSERT_NE(remove, nullptr);
    // The keychain answers on a worker: the button shows once the key is read.
    ASSERT_TRUE(waitUntil([&] { return remove->isVisibleTo(page); }, 15000));
    QTest::mouseClick(remove, Qt::LeftButton);
    // The button going away again is the sign that the removal is done. Reading the key or asking
    // the next question earlier could still meet the old one.
    ASSERT_TRUE(waitUntil([&] { return !remove->isVisibleTo(page); }, 15000));
    EXPECT_EQ(appSettings().uxoKey(), QString());
    QTest::mouseClick(root->findChild<QToolButton *>(QStringLiteral("rail:chat")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return screen->isVisible(); }));

    // The question is a new one, and the wait is for a second call, so the key checked next
    // belongs to this call and not to the first.
    ASSERT_TRUE(typeAndAwait(*screen, QStringLiteral("uxo is fire hot"), [&] { return uxoCalls().size() == 2; }));
    EXPECT_EQ(orvaneKey(uxoCalls().last()), QString()) << "the removed key answered the question";
    // The runtime's configuration lost the key before that call too.
    std::optional<QJsonObject> configuredBefore;
    int uxoSeen = 0;
    for (const QJsonObject &call : runtime().calls()) {
        // The counter goes up only when the function is uxo_direct, because the right side of &&
        // is not run otherwise. The loop stops at the second one, so a configure made after it
        // cannot stand in for one that came too late.
        if (call.value(QStringLiteral("function")).toString() == u"uxo_direct" && ++uxoSeen == 2)
            break;
        if (call.value(QStringLiteral("function")).toString() == u"configure")
            configuredBefore = call;
    }
    ASSERT_TRUE(configuredBefore.has_value());
    EXPECT_EQ(orvaneKey(*configuredBefore), QString());
}

} // namespace

TEST_F(ConversationInApp, files_picked_in_the_composer_sheet_go_with_the_request)
{
    runtime().setAnswer(QStringLiteral("agent_ios.send"), QStringLiteral("Read them"));
    QTemporaryDir picked;
    // The file is closed when the lambda ends, so its bytes are on disk before the panel is asked
    // to open it.
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(picked.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("notes.txt"), "remember the milk");
    write(QStringLiteral("spec.md"), "# Plan\nship it");
    // The picture is encoded as a true PNG, so that the composer can take it as an image and keep
    // it apart from the two text files.
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    ASSERT_TRUE(photo.save(picked.filePath(QStringLiteral("photo.png"))));

    TerminalView *screen = openScreen();
    ASSERT_NE(screen, nullptr);
    TerminalViewModel &vm = screen->model();
    // The runtime outlives the test: its record already holds earlier tests' calls.
    const auto sends = [] { return runtime().calls(QStringLiteral("agent_ios"), QStringLiteral("send")); };
    const qsizetype sentBefore = sends().size();
    QTest::mouseClick(screen->composer()->expandButton(), Qt::LeftButton);
    PromptComposerView *sheet = nullptr;
    // The condition also stores the sheet it finds, so the pointer is set for the steps below once
    // the wait has succeeded.
    ASSERT_TRUE(waitUntil([&] { return (sheet = screen->findChild<PromptComposerView *>()) && sheet->isVisible(); }));
    // Turns null when the sheet is destroyed. After the send button is clicked the plain pointer
    // may dangle, so from there on this one is asked instead.
    QPointer<PromptComposerView> alive(sheet);

    // The sheet's paperclip opens the "Attach" panel; the user picks three files.
    QTest::mouseClick(sheet->attachButton(), Qt::LeftButton);
    QFileDialog *panel = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (panel = sheet->findChild<QFileDialog *>()) && panel->isVisible(); }));
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), QStringLiteral("Attach"));
    // The folder is set first because the names that follow have no path. Quotes around each name
    // let the panel take several files at once.
    panel->setDirectory(picked.path());
    panel->selectFile(QStringLiteral("\"notes.txt\" \"spec.md\" \"photo.png\""));
    // accept() is protected in QFileDialog, so it is called by name through the meta-object
    // system.
    QMetaObject::invokeMethod(panel, "accept");
    // Files are taken in after the panel closes. An empty pending list alone would also be true
    // before that work began, so the count of finished text files is waited for as well.
    ASSERT_TRUE(waitUntil(
        [&] { return vm.composer().pendingAttachments().isEmpty() && vm.composer().attachments().size() == 2; },
        30000));
    EXPECT_EQ(vm.composer().imageAttachments().size(), 1);
    EXPECT_TRUE(screen->composer()->fileChips()->isVisibleTo(screen));
    EXPECT_TRUE(screen->composer()->imageStrip()->isVisibleTo(screen));

    // Removing the first chip leaves the other file and the picture.
    QList<QToolButton *> removers = sheet->chips()->findChildren<QToolButton *>(QStringLiteral("chipRemove"));
    // Buttons that are hidden inside the chip area are left out, which leaves two, as many as
    // there are text files. The picture is checked through its own list.
    removers.removeIf([&](QToolButton *button) { return !button->isVisibleTo(sheet->chips()); });
    ASSERT_EQ(removers.size(), 2);
    // The first chip is notes.txt, as the files keep the order in which they were picked. That is
    // why spec.md is the one left.
    removers.first()->click();
    ASSERT_EQ(vm.composer().attachments().size(), 1);
    EXPECT_EQ(vm.composer().attachments().first().name, QStringLiteral("spec.md"));
    EXPECT_EQ(vm.composer().imageAttachments().size(), 1);

    QTest::keyClicks(sheet->editor(), QStringLiteral("agent read these"));
    QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
    // Compared with the count taken at the start, so a send made by an earlier test does not end
    // the wait.
    ASSERT_TRUE(waitUntil([&] { return sends().size() > sentBefore; }, 60000));
    const QJsonArray args = sends().last().value(QStringLiteral("args")).toArray();
    ASSERT_FALSE(args.isEmpty());
    // The request text is the first argument of the call, as base64 of its UTF-8 bytes.
    const QString sent = QString::fromUtf8(QByteArray::fromBase64(args.first().toString().toLatin1()));
    // The text file travels inside the request, under a heading with its name, while the picture
    // is copied to uploads/ and named by its path. The removed file may leave no trace in the
    // text.
    EXPECT_TRUE(sent.contains(QStringLiteral("----- attached file: spec.md -----"))) << sent.toStdString();
    EXPECT_TRUE(sent.contains(QStringLiteral("ship it")));
    EXPECT_FALSE(sent.contains(QStringLiteral("notes.txt")));
    EXPECT_TRUE(sent.contains(QStringLiteral("uploads/upload-"))) << sent.toStdString();
    EXPECT_FALSE(QDir(project.path() + QStringLiteral("/uploads")).isEmpty());
}
