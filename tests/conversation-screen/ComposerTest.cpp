/*
 * Drives the composer and the widgets around it on a real conversation model, with the agent and
 * the interpreter played by the fixture's script. Text goes in either as key clicks or through the
 * model's setInputText, and the checks read both sides, since the field and the model have to
 * agree after each step. What follows within the same call is asserted directly; what comes a pass
 * later, or from a coroutine, goes through waitUntil. Tests that need the running state put it
 * between startRun and finishRun. ComposerTest is only another name for ScreenFixture, so whatever
 * a test sets up beyond the fixture stands in its own body.
 */
#include "ScreenFixture.h"

#include "chrome/FadingPicture.h"
#include "chrome/Transition.h"
#include "conversation-model/ConversationStore.h"
#include "theme/Color.h"
#include "conversation-screen/Composer.h"
#include "conversation-screen/HeaderBar.h"
#include "conversation-screen/QueuedNotesTray.h"
#include "extensions/SlashSpec.h"
#include "conversation-screen/TerminalView.h"
#include "project/AppRouter.h"
#include "render/FullScreenHTML.h"
#include "support/QtPrinters.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace vantle::test;

namespace {

using ComposerTest = ScreenFixture;

TEST_F(ComposerTest, the_slash_menu_filters_and_a_pick_fills_the_command)
{
    // A lone slash has to match the whole table, so both counts are the same number. A command
    // added to the table changes it here and in the row count of the next test.
    EXPECT_EQ(SlashSpec::table().size(), 20);
    EXPECT_EQ(SlashSpec::matches(QStringLiteral("/")).size(), 20);
    // Matching is for the command word alone: a space after it, an unknown start or a missing
    // slash each give an empty list, which is what keeps the menu closed.
    EXPECT_TRUE(SlashSpec::matches(QStringLiteral("/build x")).isEmpty());
    EXPECT_TRUE(SlashSpec::matches(QStringLiteral("/zz")).isEmpty());
    EXPECT_TRUE(SlashSpec::matches(QStringLiteral("build")).isEmpty());
    ASSERT_EQ(SlashSpec::matches(QStringLiteral("/p")).size(), 4); // pipeline, project_usage_report, plugins, plugin
    EXPECT_EQ(SlashSpec::matches(QStringLiteral("/p")).first().name, QStringLiteral("pipeline"));

    Composer composer(*model, themeStore);
    composer.show();
    // Typed in capitals to show that matching ignores case while the model keeps the text exactly
    // as typed.
    QTest::keyClicks(composer.inputField(), QStringLiteral("/BU"));
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("/BU"));
    ASSERT_TRUE(composer.slashMenu()->isVisible());
    ASSERT_EQ(composer.slashMenu()->rows().size(), 1);
    EXPECT_EQ(composer.slashMenu()->rows().first()->accessibleName(), QStringLiteral("/build"));

    // The pick replaces what was typed, so "/BU" becomes "/build " and not "/BU" with something
    // added. The trailing space also ends the match, as with "/build x" above, and so the menu
    // closes.
    QTest::mouseClick(composer.slashMenu()->rows().first(), Qt::LeftButton);
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("/build "));
    EXPECT_EQ(composer.inputField()->text(), QStringLiteral("/build "));
    EXPECT_TRUE(waitUntil([&] { return !composer.slashMenu()->isVisible(); }));
}

TEST_F(ComposerTest, the_slash_menu_lists_rows_in_table_order_with_dividers_and_a_height_limit)
{
    Composer composer(*model, themeStore);
    composer.show();
    struct Case
    {
        QString typed;
        QStringList names;
        int height;
    };
    // Heights are worked out at 34 a row with nothing added for dividers: four rows make 136 and
    // two make 68. The names are listed in table order, which is why "/plugins" stands before
    // "/plugin".
    const QList<Case> cases{
        {u"/p"_qs, {u"/pipeline"_qs, u"/project_usage_report"_qs, u"/plugins"_qs, u"/plugin"_qs}, 4 * 34},
        {u"/PL"_qs, {u"/plugins"_qs, u"/plugin"_qs}, 2 * 34},
        {u"/v"_qs, {u"/version"_qs}, 34},
    };
    for (const Case &c : cases) {
        // Set on the model without a key press, so this also shows that the menu follows the model
        // and not only the field's own typing.
        model->composer().setInputText(c.typed);
        SlashCommandMenu *menu = composer.slashMenu();
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        QStringList names;
        for (QAbstractButton *row : menu->rows())
            names.append(row->accessibleName());
        EXPECT_EQ(names, c.names) << c.typed.toStdString();
        // Dividers stand between rows, not after each one: four rows have three, and a single row
        // has none.
        EXPECT_EQ(menu->dividerCount(), c.names.size() - 1);
        EXPECT_EQ(menu->height(), c.height);
    }
    // At 34 a row, twenty rows would need 680, so the menu stops at its height limit here instead
    // of growing with the list.
    model->composer().setInputText(u"/"_qs);
    EXPECT_EQ(composer.slashMenu()->rows().size(), 20);
    EXPECT_EQ(composer.slashMenu()->height(), SlashCommandMenu::MaxHeight);
    model->composer().setInputText(u"/p x"_qs);
    EXPECT_TRUE(waitUntil([&] { return !composer.slashMenu()->isVisible(); }));

    model->composer().setInputText(u"/pl"_qs);
    // "/pl" matches plugins and then plugin, so index 1 is the second row. Filling "/plugin "
    // shows that a click takes the row it hit and not the first match.
    QTest::mouseClick(composer.slashMenu()->rows().at(1), Qt::LeftButton);
    EXPECT_EQ(model->composer().inputText(), u"/plugin "_qs);
}

TEST_F(ComposerTest, the_ghost_row_shows_the_suggestion_and_a_tap_accepts_it)
{
    // An on-device model that continues two prefixes.
    ConversationServices services = log.services();
    // Both hooks are set before makeModel, because the model is handed the services when it is
    // made.
    services.isAutocompleteLoaded = [] { return true; };
    // The prefix comes in by value, so the coroutine's frame holds its own copy across a
    // suspension. The lambda captures nothing, as captures would live in the closure and not in
    // the frame. Any prefix other than these two gives no suggestion.
    services.autocomplete = [](QString prefix, QString) -> QCoro::Task<std::optional<QString>> {
        if (prefix == QStringLiteral("please add a"))
            co_return QStringLiteral(" login page");
        if (prefix == QStringLiteral("please add a login page and"))
            co_return QStringLiteral(" a sign-up page");
        co_return std::nullopt;
    };
    // Replaced before the composer is built, as the composer is constructed on *model and would
    // otherwise be left with the earlier one.
    model = makeModel(services);
    const bool wasEnabled = appServices.settings().autocompleteEnabled();
    appServices.settings().setAutocompleteEnabled(true);
    Composer composer(*model, themeStore);
    composer.show();
    // How the row came and went, seen at each change of the suggestion.
    QList<bool> fadingIn;
    QList<int> fadingOutPictures;
    // Connected once the composer exists. Qt calls slots in the order they were connected, so this
    // one sees the row after any handler the composer's constructor attached to the same signal.
    // The composer is also the context object, which ends the connection along with it.
    QObject::connect(&model->composer(), &ComposerModel::ghostTextChanged, &composer, [&] {
        fadingIn.append(Transition::isRunning(composer.ghostRow()));
        fadingOutPictures.append(int(composer.findChildren<FadingPicture *>().size()));
    });
    EXPECT_FALSE(composer.ghostRow()->isVisible());
    model->composer().setInputText(QStringLiteral("please add a"));
    ASSERT_TRUE(waitUntil([&] { return composer.ghostRow()->isVisible(); }, 30000));
    // The ellipsis is put straight in front of the suggestion. The gap after it is the
    // suggestion's own leading space, the one that also joins it to the typed text.
    EXPECT_EQ(composer.ghostLabel()->text(), QStringLiteral("… login page"));
    // A single entry means the suggestion arrived in one change, with no empty one signalled
    // before it.
    ASSERT_EQ(fadingIn.size(), 1);
    EXPECT_TRUE(fadingIn.last()); // the row fades in...
    ASSERT_TRUE(waitUntil([&] { return !Transition::isRunning(composer.ghostRow()); }));
    EXPECT_EQ(composer.ghostRow()->graphicsEffect(), nullptr); // ...and then stands as itself
    // Accepting appends the suggestion as it is: "please add a" and " login page" make "please add
    // a login page". Text, ghost and row are all checked without a wait, so they change within the
    // click.
    QTest::mouseClick(composer.ghostRow(), Qt::LeftButton);
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("please add a login page"));
    EXPECT_EQ(composer.inputField()->text(), QStringLiteral("please add a login page"));
    EXPECT_TRUE(model->composer().ghostText().isEmpty());
    EXPECT_FALSE(composer.ghostRow()->isVisible());
    EXPECT_EQ(fadingOutPictures.last(), 1); // a picture of it fades out in its place
    // The label keeps its last words after the row has gone; only the model's ghost text is
    // emptied.
    EXPECT_EQ(composer.ghostLabel()->text(), QStringLiteral("… login page"));
    // Typing on drops a suggestion that no longer fits.
    QTest::keyClicks(composer.inputField(), QStringLiteral(" and"));
    // The prefix is now "please add a login page and", the second one the model above knows. The
    // shorter prefixes passed on the way, such as the one ending in " an", have no continuation.
    ASSERT_TRUE(waitUntil([&] { return composer.ghostRow()->isVisible(); }, 30000));
    EXPECT_EQ(model->composer().ghostText(), QStringLiteral(" a sign-up page"));
    // The suggestion starts with a space, so an exclamation mark cannot be the next character of
    // it. It goes in the same call as the key press, without waiting for the model to answer
    // again.
    QTest::keyClicks(composer.inputField(), QStringLiteral("!"));
    EXPECT_TRUE(model->composer().ghostText().isEmpty());
    EXPECT_FALSE(composer.ghostRow()->isVisible());
    appServices.settings().setAutocompleteEnabled(wasEnabled);
}

TEST_F(ComposerTest, controls_are_disabled_while_running_but_the_field_stays_open)
{
    Composer composer(*model, themeStore);
    composer.show();
    EXPECT_EQ(composer.inputField()->placeholderText(), QStringLiteral("Message VantleAgent…"));
    EXPECT_TRUE(composer.sendButton()->isEnabled());
    startRun();
    // The running look comes a pass after the run's start.
    ASSERT_TRUE(waitUntil([&] {
        return composer.inputField()->placeholderText() == QStringLiteral("Send a note to the running agent…");
    }));
    // The placeholder awaited above is the sign that the running look has arrived, so the buttons
    // can be read at once. Read straight after startRun, they could still show the idle state.
    for (QToolButton *button :
         {composer.sendButton(), composer.attachButton(), composer.photoButton(), composer.expandButton()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    // The field has to stay enabled because notes to the running agent are typed into it, as its
    // placeholder now says.
    EXPECT_TRUE(composer.inputField()->isEnabled());
    finishRun();
    EXPECT_TRUE(waitUntil([&] { return composer.sendButton()->isEnabled(); }));
}

// The input box wears the thicker accent border while its field has focus,
// and the plain one again once the focus has gone elsewhere.
TEST_F(ComposerTest, the_input_box_border_follows_the_fields_focus)
{
    // A window with a second field is needed because focus must have somewhere else to go. The
    // window has to be active before the focus steps, since a widget gains keyboard focus only in
    // the active window.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *composer = new Composer(*model, themeStore, &window);
    auto *elsewhere = new QLineEdit(&window);
    layout->addWidget(composer);
    layout->addWidget(elsewhere);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *box = composer->findChild<QWidget *>(QStringLiteral("inputBox"));
    ASSERT_NE(box, nullptr);
    // Neither border text contains the other: "border: 1px" is not found in "border: 1.5px", nor
    // the other way round. Each check therefore tells the two states apart by a plain search in
    // the style sheet.
    const auto focusedBorder = [box] { return box->styleSheet().contains(u"border: 1.5px"_qs); };

    composer->inputField()->setFocus();
    EXPECT_TRUE(waitUntil(focusedBorder));

    elsewhere->setFocus();
    EXPECT_TRUE(waitUntil([&] { return !focusedBorder(); }));
    EXPECT_TRUE(box->styleSheet().contains(u"border: 1px"_qs));
}

TEST_F(ComposerTest, pictures_become_jpeg_attachments_and_chips_remove_them)
{
    Composer composer(*model, themeStore);
    composer.show();
    // Larger than an attachment may be, so it has to be scaled down with its proportions kept:
    // 3000 by 1000 at a width of 1568 gives 1000 × 1568 / 3000 = 522.67, hence the check for 523
    // give or take one.
    QImage big(3000, 1000, QImage::Format_RGB32);
    big.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    composer.attachPicture(png);
    composer.attachPicture(png);
    composer.attachPicture("not a picture"); // dropped: no picture the agent takes
    composer.attachPicture(QByteArray("GIF89a") + QByteArray(32, '\x07')); // kept as the format it claims
    // Four calls leave three attachments: the same PNG twice, since equal bytes are not merged,
    // and the GIF.
    ASSERT_EQ(model->composer().imageAttachments().size(), 3);
    // Taken as a copy, so that its id can still be compared once the attachment itself has been
    // removed.
    const ImageAttachment first = model->composer().imageAttachments().first();
    EXPECT_EQ(first.name, QStringLiteral("image"));
    EXPECT_EQ(first.mediaType, QStringLiteral("image/jpeg"));
    const QImage thumbnail = QImage::fromData(QByteArray::fromBase64(first.base64.toLatin1()));
    EXPECT_EQ(thumbnail.width(), 1568);
    EXPECT_NEAR(thumbnail.height(), 523, 1);
    // Attachments keep the order they were added in, so the last is the GIF. It keeps its own
    // media type, while the PNG became a JPEG.
    EXPECT_EQ(model->composer().imageAttachments().last().mediaType, QStringLiteral("image/gif"));
    EXPECT_TRUE(composer.imageStrip()->isVisible());

    // A strip that scrolls sideways, without scroll bars.
    QScrollArea *strip = composer.imageStrip();
    EXPECT_EQ(strip->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(strip->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // findChildren also returns widgets that still await deleteLater. Without this flush, chips
    // replaced during the earlier attach calls could be counted along with the current three.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // chips of earlier states
    const auto chips = strip->widget()->findChildren<QWidget *>(QStringLiteral("imageChip"));
    ASSERT_EQ(chips.size(), 3);
    for (QWidget *chip : chips) {
        auto *symbol = chip->findChild<QLabel *>(QStringLiteral("imageChipSymbol"));
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("photo"));
        EXPECT_FALSE(symbol->pixmap().isNull());
        EXPECT_EQ(chip->findChild<QLabel *>(QStringLiteral("imageChipName"))->text(), QStringLiteral("image"));
        ASSERT_NE(chip->findChild<QToolButton *>(QStringLiteral("removeImageChip")), nullptr);
    }
    // The strip is as high as its chips.
    EXPECT_EQ(strip->height(), strip->widget()->sizeHint().height());
    // Guards the equality above, which would also hold if both heights were zero.
    EXPECT_GT(strip->height(), 0);
    saveShotsInBothThemes(composer, themeStore, QStringLiteral("composer-image-chips"));
    // Only the cross takes a picture off.
    QTest::mouseClick(chips[0]->findChild<QLabel *>(QStringLiteral("imageChipName")), Qt::LeftButton);
    EXPECT_EQ(model->composer().imageAttachments().size(), 3);
    chips[0]->findChild<QToolButton *>(QStringLiteral("removeImageChip"))->click();
    // Asserted, not just expected, because first() on the next line needs a list that is not
    // empty. The different id then proves that the removed picture was the one whose cross was
    // clicked.
    ASSERT_EQ(model->composer().imageAttachments().size(), 2);
    EXPECT_NE(model->composer().imageAttachments().first().id, first.id);

    // More pictures than fit scroll within the strip; the composer does not widen.
    composer.resize(320, composer.height());
    // Twelve more on top of the two left make fourteen chips. A scroll bar maximum above zero
    // means that the content is wider than the viewport, even though the bar itself is never
    // drawn.
    for (int i = 0; i < 12; ++i)
        composer.attachPicture(png);
    ASSERT_TRUE(waitUntil([&] { return strip->horizontalScrollBar()->maximum() > 0; }));
    EXPECT_EQ(composer.width(), 320);
}

TEST_F(ComposerTest, the_tray_counts_waiting_notes_and_clear_drops_them)
{
    EXPECT_EQ(QueuedNotesTray::text(1), QStringLiteral("1 message waiting — the agent reads it at its next step"));
    EXPECT_EQ(QueuedNotesTray::text(2), QStringLiteral("2 messages waiting for the agent"));
    QWidget host;
    // The host is the tray's parent and deletes it, so the reference stays good for as long as the
    // host lives.
    auto &tray = *new QueuedNotesTray(*model, themeStore, &host);
    host.show();
    EXPECT_FALSE(tray.isVisible());
    QList<bool> fadingIn;
    QObject::connect(&model->composer(), &ComposerModel::queuedMessagesChanged, &host,
                     [&] { fadingIn.append(Transition::isRunning(&tray)); });
    startRun();
    model->composer().queueInboxMessage(QStringLiteral("a"));
    model->composer().queueInboxMessage(QStringLiteral("b"));
    EXPECT_TRUE(tray.isVisible());
    // The second entry is true as well because the second note comes while the fade started by the
    // first is still running; it neither ends the fade nor hides the tray.
    EXPECT_EQ(fadingIn, (QList<bool>{true, true})); // the first note fades the tray in
    EXPECT_EQ(tray.label()->text(), QStringLiteral("2 messages waiting for the agent"));
    // The row's words and its button in the accent at 85 %.
    QColor tint = Color::fromHex(themeStore.palette().accent);
    // QColor takes alpha as a whole number from 0 to 255, so 0.85 becomes 216.75 and rounds to
    // 217. The tray has to round the same way for the colours to compare equal.
    tint.setAlpha(qRound(QueuedNotesTray::ContentOpacity * 255));
    EXPECT_EQ(tray.label()->palette().color(QPalette::WindowText), tint);
    EXPECT_EQ(tray.clearButton()->palette().color(QPalette::ButtonText), tint);
    EXPECT_TRUE(project.exists(QStringLiteral(".vantle/inbox.json")));
    saveShotsInBothThemes(host, themeStore, QStringLiteral("queued-notes-tray"));
    tray.clearButton()->click();
    EXPECT_FALSE(tray.isVisible());
    // The picture is looked for under the host and not under the tray, as the tray itself is
    // hidden at once and would hide its children with it.
    EXPECT_EQ(host.findChildren<FadingPicture *>().size(), 1); // a picture of it fades out
    EXPECT_TRUE(model->composer().queuedMessages().isEmpty());
    // Clearing removes the inbox file altogether instead of leaving an empty list in it.
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/inbox.json")));
}

TEST_F(ComposerTest, header_buttons_follow_the_store_and_the_model)
{
    TerminalView view(model.get(), themeStore);
    view.show();
    HeaderBar *header = view.headerBar();
    EXPECT_FALSE(header->historyButton()->isVisible());
    EXPECT_FALSE(header->newChatButton()->isEnabled()); // empty transcript

    showLines({TerminalLine::make(QStringLiteral("$ hello there"), TerminalLine::Style::prompt),
               TerminalLine::make(QStringLiteral("hi"), TerminalLine::Style::plain)});
    // The header follows the lines and the run a pass later.
    EXPECT_TRUE(waitUntil([&] { return header->newChatButton()->isEnabled(); }));
    startRun();
    EXPECT_TRUE(waitUntil([&] { return !header->newChatButton()->isEnabled(); }));
    finishRun();
    // Asserted because click() does nothing on a disabled button, and the checks after it would
    // then fail for the wrong reason.
    ASSERT_TRUE(waitUntil([&] { return header->newChatButton()->isEnabled(); }));

    header->newChatButton()->click();
    EXPECT_TRUE(model->transcript().lines().isEmpty());
    // Starting a new chat empties the transcript within the click, but the history button that was
    // hidden at the start appears only later, so it is awaited.
    ASSERT_TRUE(waitUntil([&] { return header->historyButton()->isVisible(); }, 30000));
}

TEST_F(ComposerTest, help_shows_the_interpreters_page_over_the_screen_and_closes)
{
    script.helpPage = QStringLiteral("<html><head></head><body><h1>Help page</h1></body></html>");
    TerminalView view(model.get(), themeStore);
    view.resize(800, 600);
    view.show();
    view.headerBar()->helpButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view.showHelp(); }, 30000));
    // The page comes from the interpreter without running a console line.
    EXPECT_TRUE(script.ran.isEmpty());
    EXPECT_EQ(script.helpPagesMade, 1);
    EXPECT_EQ(view.helpOverlay()->html(), QStringLiteral("<html><head></head><body><h1>Help page</h1></body></html>"));
    // An overlay's geometry is given in its parent's coordinates, so being equal to the view's own
    // rect means that it covers the whole screen, header included.
    EXPECT_EQ(view.helpOverlay()->geometry(), view.rect());
    view.helpOverlay()->closeViewer();
    EXPECT_FALSE(view.showHelp());
}

TEST_F(ComposerTest, pending_commands_run_once_and_are_dropped_during_a_run)
{
    script.replies = {ConsoleReply::text(QStringLiteral("ok"))};
    script.agentRan = false;
    appServices.router().setPendingCommand(QStringLiteral("ls"));
    TerminalView view(model.get(), themeStore); // a command waiting before the screen exists runs
    // The constructor takes the command out of the router straight away, before it has run, so
    // that nothing else can pick it up a second time.
    EXPECT_FALSE(appServices.router().pendingCommand());
    ASSERT_TRUE(waitUntil([&] { return script.ran.contains(QStringLiteral("ls")); }, 30000));
    // The first command has to be over before startRun, so that the second half tests the run it
    // starts itself and not the tail of this one.
    ASSERT_TRUE(waitUntil([&] { return !model->agentRun().isRunning(); }, 30000));

    startRun();
    appServices.router().setPendingCommand(QStringLiteral("pwd"));
    // Taken from the router even though it will not run. Left there, it could run as soon as the
    // turn ended, which the last check rules out.
    EXPECT_FALSE(appServices.router().pendingCommand());
    finishRun();
    EXPECT_FALSE(script.ran.contains(QStringLiteral("pwd")));
}

} // namespace

#include "conversation-screen/PromptComposerView.h"
#include "conversation-screen/TranscriptList.h"
#include "render/HTMLCard.h"
#include "render/HTMLWebView.h"
#include "theme/ThemeStore.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

TEST_F(ComposerTest, the_large_editor_edits_the_same_input_and_sends_it)
{
    script.replies = {ConsoleReply::text(QStringLiteral("done"))};
    script.agentRan = false;
    model->composer().setInputText(QStringLiteral("first line"));
    PromptComposerView sheet(*model, themeStore);
    EXPECT_EQ(sheet.editor()->toPlainText(), QStringLiteral("first line"));
    // The editor writes through to the model on each change, so there is no separate step of
    // accepting the text before it is sent.
    sheet.editor()->setPlainText(QStringLiteral("first line\nsecond line"));
    EXPECT_EQ(model->composer().inputText(), QStringLiteral("first line\nsecond line"));
    sheet.sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !script.ran.isEmpty(); }, 30000));
    EXPECT_TRUE(script.ran.first().startsWith(QLatin1String("first line")));
}

TEST_F(ComposerTest, wheel_over_a_flush_card_scrolls_the_transcript)
{
    QList<TerminalLine> lines;
    for (int i = 0; i < 40; ++i)
        lines.append(TerminalLine::make(QStringLiteral("line %1").arg(i), TerminalLine::Style::plain));
    const TerminalLine card = TerminalLine::make(
        QStringLiteral("card"), TerminalLine::Style::plain,
        QStringLiteral("<html><head></head><body><div style=\"height:200px\">card</div></body></html>"));
    // Placed in the middle of the forty lines so that there is text left to scroll to beneath it.
    // With the card at the very end, the bar could already stand at its maximum and the final
    // comparison would have no room to grow.
    lines.insert(20, card);
    showLines(lines);
    TerminalView view(model.get(), themeStore);
    view.resize(700, 500);
    view.show();
    TranscriptList *list = view.transcript();
    // The list holds a copy of the card, but with the same id, and that is how its row is found.
    auto *htmlCard = list->rowFor(card.id)->findChild<HTMLCard *>();
    ASSERT_NE(htmlCard, nullptr);
    list->scrollArea()->ensureWidgetVisible(htmlCard);
    // The web view's focus proxy is the inner widget that receives input. It does not exist from
    // the start, so both pointers are polled before either is used.
    ASSERT_TRUE(waitUntil([&] { return htmlCard->webView() && htmlCard->webView()->focusProxy() != nullptr; }, 15000));
    QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    const int before = bar->value();
    QWidget *surface = htmlCard->webView()->focusProxy();
    const QPointF at(20, 20);
    // An angle delta of 120 is one notch of a usual wheel, so -240 is two notches downwards, which
    // raises the scroll bar's value. The event goes to the inner surface because a real wheel over
    // the card would land there.
    QWheelEvent wheel(at, surface->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(surface, &wheel);
    EXPECT_GT(bar->value(), before);
}

} // namespace

namespace {
TEST_F(ComposerTest, a_fully_done_todo_list_is_cleared_on_the_first_appearance_only)
{
    project.write(QStringLiteral(".vantle/todos.json"),
                  R"([{"content":"a","status":"completed"},{"content":"b","status":"completed"}])");
    TerminalView view(model.get(), themeStore);
    view.show();
    // Showing the view reads the file and, as both items are completed, empties the list and
    // deletes the file in the same call.
    EXPECT_TRUE(model->liveRun().todos().isEmpty());
    EXPECT_FALSE(project.exists(QStringLiteral(".vantle/todos.json")));

    project.write(QStringLiteral(".vantle/todos.json"), R"([{"content":"a","status":"completed"}])");
    view.hide();
    view.show(); // a later appearance re-reads but does not clear
    EXPECT_EQ(model->liveRun().todos().size(), 1);

    project.write(QStringLiteral(".vantle/todos.json"),
                  R"([{"content":"a","status":"completed"},{"content":"b","status":"in_progress"}])");
    // A new view on the same model counts as a first appearance again. The list therefore stays
    // because of its open item, and not because the one clearing was already used up.
    TerminalView other(model.get(), themeStore);
    other.show();
    EXPECT_EQ(model->liveRun().todos().size(), 2); // one open item keeps the whole list
}
} // namespace
