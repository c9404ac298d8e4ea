/*
 * Drives the voice and face settings section through real widgets, with a fake speech engine
 * behind the voice output and a clock the tests can move. The fixture joins settings, theme, voice
 * output and idle companion into one shown section. A test then clicks or types and reads back
 * both the stored setting and the widget, or changes the store and watches the widget follow. The
 * text helpers are checked without a window, the galleries in windows of their own, and the last
 * test saves pictures in two themes. Teardown must drop the section before it puts the settings
 * back.
 */
#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "config/AccountScope.h"
#include "config/SettingsStore.h"
#include "conversation-model/IdleCompanion.h"
#include "mascots-screen/CanvasMascotView.h"
#include "mascots-screen/DroidFaceView.h"
#include "mascots-screen/DroidGallerySheet.h"
#include "mascots-screen/MascotView.h"
#include "platform/ReduceMotion.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsView.h"
#include "support/FakeSpeechEngine.h"
#include "support/QtPrinters.h"
#include "support/RuntimeBridge.h"
#include "support/Screenshot.h"
#include "support/TestSettings.h"
#include "support/TestTheme.h"
#include "support/Wait.h"
#include "theme/ThemeStore.h"
#include "voice-screen/FaceTile.h"
#include "voice-screen/MascotGallery.h"
#include "voice-screen/VoiceAndFaceSection.h"
#include "voice/VoiceAndFaceText.h"
#include "voice/VoiceOutput.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using vantle::test::saveScreenshot;
using vantle::test::waitUntil;

namespace {

// Builds a string from whole code points, so digits above 0xFFFF can be written as one number
// each. Such a point takes two UTF-16 units in the result: 0x1D7CF gives a string of size 2, while
// 0xFF11 gives size 1.
QString fromUcs4(std::initializer_list<char32_t> points)
{
    const QList<char32_t> list(points);
    return QString::fromUcs4(list.constData(), list.size());
}

// The date has to agree with the day text that the idle check-in test writes, 2026-03-04. Noon
// keeps the time well away from midnight, so adding one day changes the date and nothing else.
const QDateTime companionDay(QDate(2026, 3, 4), QTime(12, 0));

// Holds one live section and what it depends on. Members are built in the order they are declared
// and destroyed in reverse, so whatever takes a reference to another member has to stand below it.
class VoiceAndFaceSectionTest : public ::testing::Test
{
protected:
    // Comes first because the theme store here and the usage store further down are both
    // constructed from it.
    AccountScope accountScope;
    ThemeStore themeStore{accountScope};

    // Builds from the bottom up: engine, voice output, companion, then the section that refers to
    // them. It ends by showing the section, since a child of a window that was never shown reports
    // isVisible() as false and the visibility checks would mean nothing.
    void SetUp() override
    {
        // The order of the voice groups depends on the user's language. Fixing it to US English
        // keeps the expected list the same on a machine set to another language.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        auto engine = std::make_unique<FakeSpeechEngine>();
        // The plain pointer is taken before the move, because afterwards the local unique_ptr is
        // empty. VoiceOutput receives the ownership; the tests use the pointer to set voices and
        // to read what was handed over.
        fake = engine.get();
        voice = std::make_unique<VoiceOutput>(settings(), std::move(engine));
        IdleCompanion::Seams seams = IdleCompanion::Seams::defaults(settings(), usage, vantle::test::runtimeBridge());
        // The clock reads the member at the time of each call instead of copying its value, so a
        // test moves the companion to another day by assigning to `now`.
        seams.now = [this] { return now; };
        // Puts the companion's daily count in a named suite, apart from the standard defaults. The
        // idle check-in test opens the suite by the same name to plant a count, so the two names
        // must stay equal.
        seams.accountDefaults = []() -> UserDefaults & { return UserDefaults::suite(QStringLiteral("voice-face-test")); };
        companion = std::make_unique<IdleCompanion>(seams);
        section = std::make_unique<VoiceAndFaceSection>(settings(), themeStore, voice.get(), *companion);
        section->resize(640, 1400);
        section->show();
    }

    // Undoes what a test stored, so that the next one starts from known values. The keys leave the
    // standard defaults first, then the setters bring the store's own values back.
    void TearDown() override
    {
        // The section goes first, so that no live widget reacts to the resets below.
        section.reset();
        for (const char *key :
             {SettingsStore::kSendCode, SettingsStore::kAvatarStyle, SettingsStore::kIdleChat, SettingsStore::kIdleAI,
              SettingsStore::kAlwaysListening, SettingsStore::kSpeechVoice, SettingsStore::kReplyStyle,
              SettingsStore::kVoiceOnly, SettingsStore::kSpeakReplies, SettingsStore::kListenIdle})
            UserDefaults::standard().remove(QString::fromLatin1(key));
        settings().setVoiceSendCode({});
        settings().setAvatarStyle(QStringLiteral("robot"));
        settings().setIdleChat(false);
        settings().setIdleChatAI(false);
        settings().setAlwaysListening(false);
        settings().setSpeechVoiceID({});
        settings().setReplyStyle(QStringLiteral("detail"));
        settings().setVoiceOnlyOutput(false);
        settings().setSpeakReplies(false);
        settings().setAlwaysListeningIdleMinutes(5);
    }

    SettingsStore &settings() { return stored.settings; }

    // Replaces the field's content the way a user would, so that the section's filter runs on each
    // step. With an empty text the loop has no pieces and only the clearing is left. The split is
    // by UTF-16 unit, which would cut a digit above 0xFFFF in two, so callers pass characters from
    // the basic plane.
    void type(const QString &text)
    {
        QLineEdit *field = section->sendCodeField();
        field->selectAll();
        field->del();
        // Typed a piece at a time, as the keyboard would: each edit runs the filter.
        for (const QString &piece : text.split(QString(), Qt::SkipEmptyParts)) {
            field->insert(piece);
            emit field->textEdited(field->text());
        }
    }

    // Stands above the voice output, the companion and the section, which were all built with a
    // reference to its settings and are therefore destroyed before it.
    vantle::test::TestSettings stored;
    QDateTime now = companionDay;
    // Not owned here: the engine belongs to the voice output, so the pointer is of use only while
    // `voice` lives.
    FakeSpeechEngine *fake = nullptr;
    std::unique_ptr<VoiceOutput> voice;
    // Declared above the companion, whose seams are made from it.
    UsageStore usage{accountScope};
    std::unique_ptr<IdleCompanion> companion;
    // Declared last so that it is destroyed first even without the reset in TearDown; it points at
    // the voice output and refers to the companion.
    std::unique_ptr<VoiceAndFaceSection> section;
};

// The filter keeps number characters in the order typed and stops after eight. In "12ab345678 9"
// the letters and the space fall out, 1 to 8 fill the limit and the 9 is lost. Digits of other
// scripts are kept as they are, not turned into ASCII.
TEST(VoiceAndFaceText, the_send_code_keeps_eight_number_characters_counted_by_code_point)
{
    const QString fullWidth = fromUcs4({0xFF11, 0xFF12, 0xFF13});
    // Nine digits of two UTF-16 units each, 18 units in all. The expected left(16) is therefore
    // exactly the first eight digits; a limit counted in units would have kept only four.
    const QString boldDigits = fromUcs4({0x1D7CF, 0x1D7D0, 0x1D7D1, 0x1D7D2, 0x1D7D3, 0x1D7D4, 0x1D7D5, 0x1D7D6, 0x1D7D7});
    const struct
    {
        QString typed;
        QString stored;
    } cases[] = {
        {QStringLiteral("a1b2 c3"), QStringLiteral("123")},
        {QStringLiteral("12ab345678 9"), QStringLiteral("12345678")},
        {fullWidth, fullWidth},
        {QStringLiteral("x") + fullWidth + QStringLiteral("4"), fullWidth + QStringLiteral("4")},
        // Digits outside the basic plane: each one counts once, the ninth is dropped, none is split.
        {boldDigits, boldDigits.left(16)},
        {QStringLiteral("١٢٣"), QStringLiteral("١٢٣")},
        {QStringLiteral("½³"), QStringLiteral("½³")},
        {QStringLiteral("no digits"), QString()},
    };
    for (const auto &c : cases) {
        const QString stored = VoiceAndFaceText::filteredSendCode(c.typed);
        EXPECT_EQ(stored, c.stored) << c.typed.toStdString();
        // Counted through toUcs4() because size() counts UTF-16 units: the bold digits that are
        // kept have size 16 but are eight characters.
        EXPECT_LE(stored.toUcs4().size(), 8);
    }
    EXPECT_TRUE(VoiceAndFaceText::sendCodeStatus(fullWidth)->active);
    // Six units are three bold digits, just enough for an active code. Counting units would call
    // two such digits active as well, with a size of 4.
    EXPECT_TRUE(VoiceAndFaceText::sendCodeStatus(boldDigits.left(6))->active);
    // The status spells the code out with a space between digits, again by code point. Splitting
    // by unit would put a space inside a surrogate pair and show broken characters.
    EXPECT_EQ(VoiceAndFaceText::sendCodeStatus(boldDigits.left(6))->text,
              QStringLiteral("Active — say ") + fromUcs4({0x1D7CF}) + u' ' + fromUcs4({0x1D7D0}) + u' '
                  + fromUcs4({0x1D7D1}) + QStringLiteral(" to send"));
}

// Covers the four choices the picker offers; 60 is the one that changes its unit and reads as an
// hour rather than as "60 min".
TEST(VoiceAndFaceText, silence_choices_read_as_minutes_and_one_hour)
{
    QStringList shown;
    for (int minutes : {2, 5, 15, 60})
        shown.append(VoiceAndFaceText::silenceChoice(minutes));
    EXPECT_EQ(shown, (QStringList{"2 min", "5 min", "15 min", "1 hour"}));
}

// The section writes the filtered text back into the field, so the field and the store agree after
// typing. From "ab12 cd3456789" the letters and the space go, and the ninth digit is one too many,
// which leaves 12345678.
TEST_F(VoiceAndFaceSectionTest, the_field_shows_only_what_the_filter_stored)
{
    type(QStringLiteral("ab12 cd3456789"));
    EXPECT_EQ(settings().voiceSendCode(), QStringLiteral("12345678"));
    EXPECT_EQ(section->sendCodeField()->text(), QStringLiteral("12345678"));
    // Full-width digits are stored exactly as typed. Three of them also satisfy the minimum
    // length, so the status line appears.
    type(fromUcs4({0xFF19, 0xFF18, 0xFF17}));
    EXPECT_EQ(settings().voiceSendCode(), fromUcs4({0xFF19, 0xFF18, 0xFF17}));
    EXPECT_TRUE(section->sendCodeStatus()->isVisible());
    EXPECT_TRUE(section->sendCodeStatus()->text().startsWith(QStringLiteral("Active — say ")));
    // Another part of the program changing the code shows here too.
    settings().setVoiceSendCode(QStringLiteral("4321"));
    EXPECT_EQ(section->sendCodeField()->text(), QStringLiteral("4321"));
}

// Walks the send code through its three states on one section: none, too short, and active. The
// section is not rebuilt in between, so each case also proves that the texts and colours of the
// case before are replaced.
TEST_F(VoiceAndFaceSectionTest, status_and_help_follow_the_send_code)
{
    // The warning colour. It is compared with the colour the help label really draws with, and
    // must be absent in the two cases that do not warn.
    const QColor orange(0xff, 0x95, 0x00);
    const struct
    {
        QString code;
        QString status; // empty: hidden
        // Looked at only when a status is expected; with an empty status the label is hidden and
        // its old symbol does not matter.
        QString symbol;
        QString helpStart;
        bool helpWarns;
        // The always-listening help begins the same in each case and differs at its end: without a
        // code it adds the advice to set one first. A code of two digits, though not active,
        // already removes that advice.
        QString listeningEnd;
    } cases[] = {
        {QString(), QString(), QString(), QStringLiteral("Optional. Set digits here"), false,
         QStringLiteral("send code — set one below first, or dictation will only fill the box. Runs only while the "
                        "app is open.")},
        {QStringLiteral("12"), QStringLiteral("Not active — at least 3 digits"),
         QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("A one or two digit code would fire"), true,
         QStringLiteral("send code. Runs only while the app is open.")},
        {QStringLiteral("1234"), QStringLiteral("Active — say 1 2 3 4 to send"),
         QStringLiteral("checkmark.circle.fill"), QStringLiteral("Say these digits ONE BY ONE"), false,
         QStringLiteral("send code. Runs only while the app is open.")},
    };
    for (const auto &c : cases) {
        type(c.code);
        const std::string label = c.code.toStdString();
        EXPECT_EQ(settings().voiceSendCode(), c.code);
        EXPECT_EQ(section->sendCodeStatus()->isVisible(), !c.status.isEmpty()) << label;
        if (!c.status.isEmpty()) {
            EXPECT_EQ(section->sendCodeStatus()->text(), c.status) << label;
            EXPECT_EQ(section->sendCodeStatus()->property("symbol").toString(), c.symbol) << label;
        }
        EXPECT_TRUE(section->sendCodeHelp()->text().startsWith(c.helpStart)) << label;
        // Asks for the label's own foreground role, since the colour sits in whichever palette
        // entry the label paints its text with.
        const QColor help = section->sendCodeHelp()->palette().color(section->sendCodeHelp()->foregroundRole());
        EXPECT_EQ(help == orange, c.helpWarns) << label;
        EXPECT_TRUE(section->alwaysListeningHelp()->text().startsWith(
            QStringLiteral("Keeps the microphone on so you can talk without tapping it.")));
        EXPECT_TRUE(section->alwaysListeningHelp()->text().endsWith(c.listeningEnd)) << label;
    }
}

// Rows that depend on a switch are hidden and shown again without losing their value. The check-in
// rows are nested: the first switch brings up the delay and the AI switch, and the AI switch in
// turn brings up the daily cap and the count used today.
TEST_F(VoiceAndFaceSectionTest, conditional_rows_follow_their_switches)
{
    // Silence: hidden while off, its choice kept for when it is on again.
    EXPECT_FALSE(section->silencePicker()->isVisible());
    // Clicks the real switch, so the path from widget to store is covered; further down the same
    // setting is changed through the store to cover the way back.
    QTest::mouseClick(section->alwaysListeningSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings().alwaysListening());
    ASSERT_TRUE(section->silencePicker()->isVisible());
    QStringList choices;
    for (int i = 0; i < section->silencePicker()->count(); ++i)
        choices.append(section->silencePicker()->itemText(i));
    EXPECT_EQ(choices, (QStringList{"2 min", "5 min", "15 min", "1 hour"}));
    // setCurrentIndex() alone is not a user's choice: QComboBox sends activated() only when the
    // user picks an entry. The test therefore emits it by hand, with the same row. Row 3 is "1
    // hour" and stores 60.
    section->silencePicker()->setCurrentIndex(3);
    emit section->silencePicker()->activated(3);
    EXPECT_EQ(settings().alwaysListeningIdleMinutes(), 60);
    QTest::mouseClick(section->alwaysListeningSwitch(), Qt::LeftButton);
    EXPECT_FALSE(section->silencePicker()->isVisible());
    EXPECT_EQ(settings().alwaysListeningIdleMinutes(), 60);
    settings().setAlwaysListening(true);
    EXPECT_EQ(section->silencePicker()->currentText(), QStringLiteral("1 hour"));

    // Idle check-ins: nothing below the help while off; the AI rows only with the AI on.
    UserDefaults &account = UserDefaults::suite(QStringLiteral("voice-face-test"));
    // Plants a count of 3 under the day the fixture's clock shows. The day matters as much as the
    // count: it is what makes the 3 count for today.
    account.setValue(QString::fromLatin1(IdleCompanion::DayKey), QStringLiteral("2026-03-04"));
    account.setValue(QString::fromLatin1(IdleCompanion::CountKey), 3);
    EXPECT_FALSE(section->idleDelayPicker()->isVisible());
    EXPECT_FALSE(section->idleAISwitch()->isVisible());
    EXPECT_FALSE(section->spendHelp()->isVisible());
    QTest::mouseClick(section->idleChatSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings().idleChat());
    EXPECT_TRUE(section->idleDelayPicker()->isVisible());
    EXPECT_TRUE(section->idleAISwitch()->isVisible());
    EXPECT_TRUE(section->spendHelp()->isVisible());
    EXPECT_TRUE(section->spendHelp()->text().startsWith(QStringLiteral("This one spends.")));
    // The check-ins are on but the AI is still off, so the outer switch alone must not reveal the
    // cap or the count.
    EXPECT_FALSE(section->dailyCapPicker()->isVisible());
    EXPECT_FALSE(section->usedTodayLabel()->isVisible());
    QTest::mouseClick(section->idleAISwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings().idleChatAI());
    EXPECT_TRUE(section->dailyCapPicker()->isVisible());
    ASSERT_TRUE(section->usedTodayLabel()->isVisible());
    // The 3 is the planted count and the 10 is the cap in the settings before this test changes
    // it.
    EXPECT_EQ(section->usedTodayLabel()->text(), QStringLiteral("3 of 10"));
    // A new day counts from nothing.
    now = companionDay.addDays(1);
    // Moving the clock tells nobody, so it is the cap's change that makes the label read the count
    // again. The stored day, 2026-03-04, no longer matches 5 March, and the count reads 0 against
    // the new cap of 25.
    settings().setIdleChatDailyCap(25);
    EXPECT_EQ(section->usedTodayLabel()->text(), QStringLiteral("0 of 25"));
}

// A click on a segment has to do three things together: store the value, check the segment, and
// swap the help text.
TEST_F(VoiceAndFaceSectionTest, reply_style_and_screen_mode_segments_store_and_explain)
{
    // The clicks go 0, 2, 1, so the run ends on "detail", the value TearDown puts back too.
    // Segment numbers are positions in the row, and the values belong to the store.
    const struct
    {
        int segment;
        QString value;
        QString help;
    } styles[] = {
        {0, QStringLiteral("plain"), QStringLiteral("Everyday words only.")},
        {2, QStringLiteral("technical"), QStringLiteral("Straight to what changed and why")},
        {1, QStringLiteral("detail"), QStringLiteral("What it means for you first")},
    };
    // Stops the test here if the row is shorter, because the lines below index into it.
    ASSERT_EQ(section->replyStyleSegments().size(), 3);
    EXPECT_EQ(section->replyStyleSegments()[1]->text(), QStringLiteral("Plain + detail"));
    for (const auto &s : styles) {
        QTest::mouseClick(section->replyStyleSegments()[s.segment], Qt::LeftButton);
        EXPECT_EQ(settings().replyStyle(), s.value);
        EXPECT_TRUE(section->replyStyleSegments()[s.segment]->isChecked());
        EXPECT_TRUE(section->replyStyleHelp()->text().startsWith(s.help)) << s.value.toStdString();
    }
    // Segment 1 is the voice-only mode and segment 0 the usual view. Clicking them in this order
    // also shows that the mode can be left again.
    QTest::mouseClick(section->screenModeSegments()[1], Qt::LeftButton);
    EXPECT_TRUE(settings().voiceOnlyOutput());
    EXPECT_TRUE(section->screenModeHelp()->text().startsWith(QStringLiteral("Only the agent's face, speaking.")));
    EXPECT_TRUE(section->screenModeHelp()->text().contains(QStringLiteral(".vantle/voice-transcript.md")));
    QTest::mouseClick(section->screenModeSegments()[0], Qt::LeftButton);
    EXPECT_FALSE(settings().voiceOnlyOutput());
    EXPECT_EQ(section->screenModeHelp()->text(),
              QStringLiteral("The usual view: output appears as the agent works, and it speaks if \"Speak replies\" is "
                             "on."));
}

// Languages that match the user's come first, then the rest in order of their code; inside a group
// the voices go by name. For US English that gives en-GB and en-US ahead of de-DE and fr, with Al
// before Anna and Ann before Zed.
TEST_F(VoiceAndFaceSectionTest, voices_are_grouped_by_language_with_the_users_language_first)
{
    EXPECT_EQ(section->voiceEntries(), QStringList{QStringLiteral("System default")});
    // Listed out of order on purpose for the sorting: Zed comes before Ann, and the two en-GB
    // voices are not next to each other. The French name carries markup characters that must come
    // through as plain letters.
    fake->installed = {{"de-zed", "Zed", "de-DE"},
                       {"en-anna", "Anna", "en-GB"},
                       {"en-bob", "Bob", "en-US"},
                       {"de-ann", "Ann", "de-DE"},
                       {"fr-bold", "<b>Gras</b> & co", "fr"},
                       {"en-al", "Al", "en-GB"}};
    // Signals both at the engine and at the voice output, so the section rebuilds its list
    // whichever of the two it listens to.
    emit fake->voicesChanged();
    emit voice->voicesChanged();
    EXPECT_EQ(section->voiceEntries(),
              (QStringList{"System default", "[en-GB]", "en-GB: Al", "en-GB: Anna", "[en-US]", "en-US: Bob", "[de-DE]",
                           "de-DE: Ann", "de-DE: Zed", "[fr]", "fr: <b>Gras</b> & co"}));
    // Plain text: no quality suffix, no markup read.
    for (int row = 0; row < section->voicePicker()->count(); ++row)
        EXPECT_FALSE(section->voicePicker()->itemText(row).contains(QStringLiteral(" · ")));

    // No voice is stored at this point, which selects "System default" in row 0.
    EXPECT_EQ(section->voicePicker()->currentIndex(), 0);
    settings().setSpeechVoiceID(QStringLiteral("en-bob"));
    // The picker's own row shows the bare name. The "en-US: " in voiceEntries() tells the tests
    // which group a voice stands in.
    EXPECT_EQ(section->voicePicker()->currentText(), QStringLiteral("Bob"));
    // A voice that is no longer installed marks no entry.
    settings().setSpeechVoiceID(QStringLiteral("gone"));
    EXPECT_EQ(section->voicePicker()->currentIndex(), -1);
    // The rows of voiceEntries() and of the picker are the same, titles included. Counting from
    // "System default" at 0, the titles take rows 1, 4 and 6, so Ann is row 7.
    const int annRow = section->voiceEntries().indexOf(QStringLiteral("de-DE: Ann"));
    emit section->voicePicker()->activated(annRow);
    EXPECT_EQ(settings().speechVoiceID(), QStringLiteral("de-ann"));
    // A language title is not a choice.
    EXPECT_FALSE(section->voicePicker()->model()->flags(section->voicePicker()->model()->index(1, 0))
                 & Qt::ItemIsEnabled);
}

// The preview is the user's own request, so it must speak even with "Speak replies" off, and it
// must cut off a reply that is being read instead of waiting behind it.
TEST_F(VoiceAndFaceSectionTest, preview_stops_the_reply_and_speaks_the_sample_with_speak_replies_off)
{
    fake->installed = {{"en-bob", "Bob", "en-US"}};
    settings().setSpeechVoiceID(QStringLiteral("en-bob"));
    settings().setSpeakReplies(false);
    voice->speak(QStringLiteral("A long reply being read."), true);
    ASSERT_EQ(fake->handed.size(), 1);
    // Remembers the count so far, since earlier calls may already have stopped the engine; what
    // matters is the one further stop caused by the click.
    const int stops = fake->stops;
    QTest::mouseClick(section->previewButton(), Qt::LeftButton);
    EXPECT_EQ(fake->stops, stops + 1);
    // Still one entry although two texts were spoken: the stop dropped the reply, and what remains
    // is the sample checked below.
    ASSERT_EQ(fake->handed.size(), 1);
    EXPECT_EQ(fake->handed[0].text, QStringLiteral("This is how I will read your replies."));
    EXPECT_EQ(fake->handed[0].voiceIdentifier, QStringLiteral("en-bob"));
    EXPECT_EQ(fake->handed[0].pauseAfterSeconds, 0);
    // A stored voice that is not installed: the default voice.
    settings().setSpeechVoiceID(QStringLiteral("gone"));
    QTest::mouseClick(section->previewButton(), Qt::LeftButton);
    ASSERT_EQ(fake->handed.size(), 1);
    // An empty identifier leaves the choice of voice to the engine, so a stored voice that has
    // been removed does not make the preview silent.
    EXPECT_TRUE(fake->handed[0].voiceIdentifier.isEmpty());
}

// Clicks each tile in turn and counts the picked ones after every click, which catches an old tile
// that stays marked. After that it checks how the tiles look: a name on one line, a face of fixed
// size, and no animation.
TEST_F(VoiceAndFaceSectionTest, exactly_one_tile_is_picked_and_each_is_a_still_face_named_on_one_line)
{
    const QList<FaceTile *> tiles = section->faceTiles();
    ASSERT_EQ(tiles.size(), 6);
    QStringList names;
    for (FaceTile *tile : tiles)
        names.append(tile->nameLabel()->text());
    EXPECT_EQ(names, (QStringList{"Robot", "Owl", "Penguin", "Fox", "Dragon", "Droid"}));
    for (FaceTile *chosen : tiles) {
        QTest::mouseClick(chosen, Qt::LeftButton);
        EXPECT_EQ(settings().avatarStyle(), chosen->style());
        int picked = 0;
        for (FaceTile *tile : tiles)
            picked += tile->isPicked();
        EXPECT_EQ(picked, 1);
        EXPECT_TRUE(chosen->isPicked());
    }
    // Choosing the picked tile again changes nothing.
    QTest::mouseClick(tiles.last(), Qt::LeftButton);
    EXPECT_TRUE(tiles.last()->isPicked());
    for (FaceTile *tile : tiles) {
        QLabel *name = tile->nameLabel();
        EXPECT_FALSE(name->wordWrap());
        // The label is at least as wide as its text, so the name is not cut off. The height under
        // two line spacings, next line, shows that it did not break into a second line either.
        EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->text())) << name->text().toStdString();
        EXPECT_LT(name->height(), 2 * name->fontMetrics().lineSpacing());
        EXPECT_EQ(tile->face()->size(), QSize(FaceTile::FaceSize, FaceTile::FaceSize));
        // The droid is drawn by a widget class of its own, so the checks of the canvas drawing
        // below do not apply to it.
        if (tile->style() == QLatin1String("droid")) {
            EXPECT_NE(qobject_cast<DroidFaceView *>(tile->face()), nullptr);
            continue;
        }
        auto *mascot = qobject_cast<MascotView *>(tile->face());
        ASSERT_NE(mascot, nullptr);
        auto *drawing = qobject_cast<CanvasMascotView *>(mascot->drawing());
        ASSERT_NE(drawing, nullptr);
        // Two separate checks: the tile asked for a still picture, and the drawing really runs no
        // timer. Six animated faces would otherwise keep the page repainting.
        EXPECT_FALSE(drawing->flags().animate);
        EXPECT_FALSE(drawing->isTicking());
    }
}

// The chosen face decides which of the two gallery buttons is visible. Each gallery is opened and
// closed once, the mascot's with its button and the droid's with Escape.
TEST_F(VoiceAndFaceSectionTest, the_gallery_button_opens_the_gallery_of_the_chosen_face)
{
    settings().setAvatarStyle(QStringLiteral("fox"));
    EXPECT_TRUE(section->mascotGalleryButton()->isVisible());
    EXPECT_FALSE(section->droidGalleryButton()->isVisible());
    QTest::mouseClick(section->mascotGalleryButton(), Qt::LeftButton);
    ASSERT_NE(section->mascotGallery(), nullptr);
    EXPECT_EQ(section->mascotGallery()->windowTitle(), QStringLiteral("Fox"));
    EXPECT_EQ(section->mascotGallery()->windowModality(), Qt::WindowModal);
    QTest::mouseClick(section->mascotGallery()->doneButton(), Qt::LeftButton);
    // Polls for the accessor to become null instead of expecting it right after the click, which
    // leaves the event loop time to clear the closed window away.
    EXPECT_TRUE(waitUntil([&] { return section->mascotGallery() == nullptr; }));

    settings().setAvatarStyle(QStringLiteral("droid"));
    EXPECT_FALSE(section->mascotGalleryButton()->isVisible());
    EXPECT_TRUE(section->droidGalleryButton()->isVisible());
    EXPECT_EQ(section->droidGalleryButton()->text(), QStringLiteral("See all twelve expressions"));
    QTest::mouseClick(section->droidGalleryButton(), Qt::LeftButton);
    ASSERT_NE(section->droidGallery(), nullptr);
    EXPECT_GE(section->droidGallery()->width(), DroidGallerySheet::MinimumWidth);
    QTest::keyClick(section->droidGallery(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return section->droidGallery() == nullptr; }));
}

// A style without canvas drawings falls back to the robot, for the title as well as for the four
// previews. The first part runs with motion allowed and expects the previews to tick; the second
// turns motion off and expects them to stand still.
TEST(MascotGalleryTest, robot_and_unknown_styles_show_four_robot_previews_still_under_reduce_motion)
{
    vantle::test::TestTheme themeStore;
    const QStringList names{"Idle", "Talking", "Waving", "Walking"};
    // The droid has drawings of its own; a preview asked for it is the robot.
    MascotView droid(QStringLiteral("droid"), {});
    EXPECT_EQ(qobject_cast<CanvasMascotView *>(droid.drawing())->kind(), CanvasMascotKind::robot);
    // A known style, an unknown one and an empty one must all give the same gallery.
    for (const QString &style : {QStringLiteral("robot"), QStringLiteral("zebra"), QString()}) {
        MascotGallery gallery(style, themeStore);
        gallery.show();
        // Waits until the window is really on screen before the previews are asked whether they
        // are ticking.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
        EXPECT_EQ(gallery.windowTitle(), QStringLiteral("Robot"));
        ASSERT_EQ(gallery.previews().size(), 4);
        QStringList shown;
        for (const MascotGallery::Pose &pose : gallery.poses())
            shown.append(pose.name);
        EXPECT_EQ(shown, names);
        for (MascotView *preview : gallery.previews()) {
            auto *drawing = qobject_cast<CanvasMascotView *>(preview->drawing());
            ASSERT_NE(drawing, nullptr);
            EXPECT_EQ(drawing->kind(), CanvasMascotKind::robot);
            EXPECT_EQ(preview->height(), MascotGallery::PreviewHeight);
            EXPECT_TRUE(drawing->isTicking());
        }
    }
    bool reduce = true;
    // Installed before the next gallery is created, so its previews find motion reduced from the
    // start.
    setReduceMotionForTesting([&reduce] { return reduce; });
    // The hook reads a local: it is cleared however the test ends.
    const auto restoreMotion = qScopeGuard([] { setReduceMotionForTesting({}); });
    // Created after the guard and so destroyed before it: the gallery is gone by the time the
    // guard clears the hook.
    MascotGallery still(QStringLiteral("penguin"), themeStore);
    still.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&still));
    EXPECT_EQ(still.windowTitle(), QStringLiteral("Penguin"));
    for (MascotView *preview : still.previews())
        EXPECT_FALSE(qobject_cast<CanvasMascotView *>(preview->drawing())->isTicking());
    setReduceMotionForTesting({});
    // Each build makes new poses.
    EXPECT_NE(MascotGallery::defaultPoses()[0].id, MascotGallery::defaultPoses()[0].id);
}

// Pictures of the section on its page and of both galleries, dark and light, to look at.
TEST(VoiceAndFaceScreenshots, section_and_galleries_in_dark_and_light)
{
    // Builds its own set of objects instead of using the fixture, because here the section sits on
    // its page inside the whole settings window.
    AccountScope accountScope;
    ThemeStore themeStore(accountScope);
    vantle::test::TestSettings stored;
    UsageStore usage{accountScope};
    IdleCompanion companion(IdleCompanion::Seams::defaults(stored.settings, usage, vantle::test::runtimeBridge()));
    ThemeStore &theme = themeStore;
    // Kept so that the last line can restore it; the loop leaves the theme at light.
    const AppTheme before = theme.theme();
    VoiceOutput voice(stored.settings, std::make_unique<FakeSpeechEngine>());
    // Two digits bring out the warning status and the orange help, and the idle chat switch below
    // opens its extra rows, so the pictures show more than the plain state.
    stored.settings.setVoiceSendCode(QStringLiteral("12"));
    stored.settings.setIdleChat(true);
    for (AppTheme look : {AppTheme::matrix, AppTheme::light}) {
        theme.setTheme(look);
        // The factory captures the voice output and the companion by reference. They are declared
        // outside the loop and `pages` ahead of the view, so all of them outlive the window that
        // uses them.
        SettingsDestinations pages;
        pages.addSection(SettingsSectionSlot::voiceAndFace, [&](SettingsPageContext &c) -> QWidget * {
            return new VoiceAndFaceSection(c.settings, c.theme, &voice, companion);
        });
        AccountStore account{accountScope};
        SettingsView view(stored.settings, theme, usage, account, pages);
        view.resize(760, 1500);
        view.show();
        view.open(SettingsPageId::behaviour);
        // Fails here if the section did not reach the page; the pictures alone would be saved just
        // as well without it.
        ASSERT_NE(view.currentPage()->findChild<VoiceAndFaceSection *>(), nullptr);
        // Lets pending layout and paint events run first, so that the picture shows the finished
        // page.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // The theme's name becomes part of each file name, so the second round does not overwrite
        // the pictures of the first.
        const QString name = rawValue(look);
        EXPECT_TRUE(saveScreenshot(view, QStringLiteral("voice-face-section-%1").arg(name)));
        for (const QString &style : {QStringLiteral("fox"), QStringLiteral("robot")}) {
            MascotGallery gallery(style, themeStore);
            gallery.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&gallery));
            QCoreApplication::processEvents();
            EXPECT_TRUE(saveScreenshot(gallery, QStringLiteral("voice-face-gallery-%1-%2").arg(style, name)));
        }
        DroidGallerySheet droid(themeStore);
        droid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&droid));
        EXPECT_TRUE(saveScreenshot(droid, QStringLiteral("voice-face-droid-gallery-%1").arg(name)));
    }
    stored.settings.setVoiceSendCode({});
    stored.settings.setIdleChat(false);
    theme.setTheme(before);
}

} // namespace
