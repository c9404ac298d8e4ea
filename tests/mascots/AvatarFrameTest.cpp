/*
 * Feeds avatarFrame hand-built inputs and checks the frame it returns, with no widget, running
 * clock or event loop. inputs() supplies a baseline with no recent poke, and the tests override
 * the fields they are about. Times arrive as plain seconds; AvatarInputs::at derives them from
 * date-times. Several inputs compete for the same result, so some table rows pin an order: a
 * recent poke beats the voice, and the voice beats the mood.
 */
#include "conversation-model/AgentPoke.h"
#include "mascots/AvatarFrame.h"
#include "support/QtPrinters.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Mood = AgentFeeling::Mood;
using E = DroidExpression;

namespace {

constexpr double NoPoke = 1e12; // seconds since a poke in the distant past

// A base of 26 stays below the 52 at which a droid gets its full body, and the poke lies beyond
// both the 8 s reaction and the 0.45 s bounce.
AvatarInputs inputs(Mood mood, double baseSize = 26, const char *style = "droid")
{
    AvatarInputs in;
    in.mood = mood;
    in.baseSize = baseSize;
    in.style = QString::fromLatin1(style);
    in.sincePoke = NoPoke;
    in.t = 10;
    return in;
}

} // namespace

TEST(AvatarFrameTest, size_and_style_pick_the_drawing)
{
    // The limit for the full body applies to the final size: 40 becomes 60 when roomy and passes
    // 52, while 51.9 doesn't. Styles match by case, so "Droid" isn't the droid. Negative and NaN
    // bases come out as size 0.
    const struct
    {
        const char *style;
        double base;
        bool roomy;
        double size;
        bool droid;
        bool fullBody;
    } cases[] = {
        {"droid", 52, false, 52, true, true},     {"droid", 51.9, false, 51.9, true, false},
        {"droid", 40, true, 60, true, true},      {"Droid", 52, false, 52, false, false},
        {"robot", 190, false, 190, false, false}, {"droid", 0, false, 0, true, false},
        {"droid", -3, false, 0, true, false},     {"droid", std::nan(""), true, 0, true, false},
    };
    for (const auto &c : cases) {
        AvatarInputs in = inputs(Mood::thinking, c.base, c.style);
        in.roomy = c.roomy;
        const AvatarFrame frame = avatarFrame(in);
        EXPECT_DOUBLE_EQ(frame.size, c.size) << c.style << c.base;
        EXPECT_EQ(frame.droid, c.droid) << c.style << c.base;
        EXPECT_EQ(frame.fullBody, c.fullBody) << c.style << c.base;
        EXPECT_TRUE(std::isfinite(frame.pupilOffset)) << c.base;
    }
    // A base size of 0 never divides by zero: no gaze at all.
    AvatarInputs empty = inputs(Mood::thinking, 0);
    // At 1.3 s the gaze wave is about 0.875, so a zero here comes from the size and not from a
    // moment when the wave crosses zero.
    empty.t = 1.3;
    EXPECT_EQ(avatarFrame(empty).pupilOffset, 0);
}

TEST(AvatarFrameTest, the_droid_face_follows_the_mood)
{
    const struct
    {
        Mood mood;
        E expression;
    } cases[] = {
        {Mood::thinking, E::thinking}, {Mood::working, E::coding},    {Mood::done, E::celebrating},
        {Mood::stuck, E::surprised},   {Mood::asking, E::explaining}, {Mood::longHaul, E::focused},
        {Mood::speaking, E::speaking},
    };
    for (const auto &c : cases)
        EXPECT_EQ(avatarFrame(inputs(c.mood)).expression, c.expression)
            << droidExpressionName(c.expression).toStdString();
}

TEST(AvatarFrameTest, waiting_cycles_every_13_seconds_of_the_wall_clock)
{
    // The face is number floor(seconds / 13) modulo 5. For 65014 s that is 5001, then 1, the happy
    // face. For -1 s the floor is -1, which must wrap to 4, sleepy; rounding toward zero would
    // give curious.
    const struct
    {
        double sinceReference;
        E expression;
    } cases[] = {
        {0, E::curious},    {12.99, E::curious},        {13, E::happy},
        {26, E::confident}, {39, E::winking},           {52, E::sleepy},
        {65, E::curious},   {65 * 1000 + 14, E::happy}, {-1, E::sleepy}, // a clock before 2001 still lands in the cycle
    };
    for (const auto &c : cases) {
        AvatarInputs in = inputs(Mood::waiting);
        in.sinceReference = c.sinceReference;
        EXPECT_EQ(avatarFrame(in).expression, c.expression) << c.sinceReference;
    }
    // The cycle comes from the wall clock, not from when the view was made.
    const QDateTime now(QDate(2026, 12, 17), QTime(12, 0, 7), QTimeZone::utc());
    // t counts from the second argument, while sinceReference must not depend on it, so views made
    // at different times show the same waiting face.
    const AvatarInputs fresh = AvatarInputs::at(now, now, AgentPoke::distantPast());
    const AvatarInputs older = AvatarInputs::at(now, now.addSecs(-500), AgentPoke::distantPast());
    EXPECT_EQ(fresh.t, 0);
    EXPECT_EQ(older.t, 500);
    EXPECT_EQ(fresh.sinceReference, older.sinceReference);
    EXPECT_GT(fresh.sincePoke, 8); // no poke yet: no reaction
}

TEST(AvatarFrameTest, a_poke_shows_the_next_face_for_8_seconds)
{
    // Poke faces repeat every 12 beats, so beats 1 and 13 agree and 12 lands on happy, number 0.
    // The window includes 0 and excludes 8: after 7.99 s the poke face still shows, at 8 it is
    // gone.
    const struct
    {
        qint64 beat;
        double sincePoke;
        bool speaking;
        E expression;
    } cases[]
        = {
            {1, 0, false, E::thinking}, {1, 7.99, false, E::thinking}, {1, 8, false, E::focused},
            {2, 3, false, E::coding},   {12, 1, false, E::happy},      {13, 1, false, E::thinking},
            {1, 1, true, E::thinking}, // the poke face wins over speaking
            {1, 9, true, E::speaking},  {1, -5, false, E::focused}, // a poke "from the future" shows nothing
        };
    for (const auto &c : cases) {
        AvatarInputs in = inputs(Mood::longHaul);
        in.pokeBeat = c.beat;
        in.sincePoke = c.sincePoke;
        in.voiceSpeaking = c.speaking;
        EXPECT_EQ(avatarFrame(in).expression, c.expression) << c.beat << " " << c.sincePoke;
    }
}

TEST(AvatarFrameTest, the_bounce_rises_and_settles_within_045_seconds)
{
    // The rows fix the two ends and the peak halfway, at 0.225 s, where the scale is 1.1; the
    // curve between them is left open. A negative time must not bounce.
    const struct
    {
        double sincePoke;
        double scale;
    } cases[] = {{0, 1}, {0.225, 1.1}, {0.45, 1}, {0.5, 1}, {-0.1, 1}, {NoPoke, 1}};
    for (const auto &c : cases) {
        AvatarInputs in = inputs(Mood::waiting);
        in.pokeBeat = 1;
        in.sincePoke = c.sincePoke;
        EXPECT_NEAR(avatarFrame(in).scale, c.scale, 1e-9) << c.sincePoke;
    }
}

TEST(AvatarFrameTest, lids_blink_on_the_moods_period_and_working_keeps_them_half_down)
{
    // A blinking mood's time is taken modulo its own period. For thinking, 3.49 s leaves 0.09 of a
    // 3.4 s period, the deepest point at 0.9. Waiting at the same 3.49 s stays open, which shows
    // that it isn't on thinking's period.
    const struct
    {
        Mood mood;
        bool speaking;
        double t;
        double lidClose;
    } cases[] = {
        {Mood::thinking, false, 0.09, 0.9}, // the middle of a blink
        {Mood::thinking, false, 0, 0}, // V: open at its start
        {Mood::thinking, false, 0.2, 0}, // open again after 0.18 s
        {Mood::thinking, false, 3.4 + 0.09, 0.9},
        {Mood::asking, false, 2.8 + 0.09, 0.9},
        {Mood::waiting, false, 3.49, 0},
        {Mood::waiting, false, 5.2 + 0.09, 0.9},
        {Mood::longHaul, false, 6.1 + 0.09, 0.9},
        {Mood::working, false, 0.09, 0.4}, // never blinks, lids half lowered
        {Mood::working, false, 3.49, 0.4},
        {Mood::working, true, 3.9 + 0.09, 0.9}, // speaking: blinks every 3.9 s, lid factor 1
        {Mood::working, true, 1, 0},
        {Mood::thinking, false, -4, 0}, // times never go negative
    };
    for (const auto &c : cases) {
        AvatarInputs in = inputs(c.mood);
        in.t = c.t;
        in.voiceSpeaking = c.speaking;
        EXPECT_NEAR(avatarFrame(in).lidClose, c.lidClose, 1e-6) << int(c.mood) << " t=" << c.t;
    }
}

TEST(AvatarFrameTest, the_gaze_swings_with_the_moods_amplitude)
{
    const double t = 1.3;
    // The weights add up to 1, so the wave stays within -1 to 1 and the amplitude limits how far
    // the gaze can go.
    const double wave = 0.75 * std::sin(1.1 * t) + 0.25 * std::sin(0.43 * t);
    const struct
    {
        Mood mood;
        bool speaking;
        double amplitude;
    } cases[] = {
        {Mood::thinking, false, 0.055}, {Mood::working, false, 0.022}, {Mood::done, false, 0.018},
        {Mood::waiting, false, 0.012},  {Mood::stuck, false, 0.045},   {Mood::asking, false, 0.03},
        {Mood::longHaul, false, 0.035}, {Mood::speaking, false, 0.02}, {Mood::thinking, true, 0.02},
    };
    for (const double base : {26.0, 190.0, 0.5}) {
        for (const auto &c : cases) {
            AvatarInputs in = inputs(c.mood, base);
            in.t = t;
            in.voiceSpeaking = c.speaking;
            // Not roomy, so the size equals the base. From 1 upward s cancels and the offset is
            // wave * amplitude, about 0.048 for thinking at both 26 and 190; at 0.5 the divisor
            // stays 1 and the offset halves to about 0.024.
            const double s = base;
            EXPECT_NEAR(avatarFrame(in).pupilOffset, wave * s * c.amplitude / std::max(1.0, s), 1e-12) << base;
        }
    }
}

TEST(AvatarFrameTest, the_mouth_moves_only_while_the_voice_speaks)
{
    AvatarInputs in = inputs(Mood::speaking);
    in.voiceMouthOpen = 0.7;
    // The speaking mood alone leaves the mouth shut, even with an opening of 0.7 supplied; the
    // voice flag is what lets that value through.
    EXPECT_EQ(avatarFrame(in).mouthOpen, 0);
    in.voiceSpeaking = true;
    EXPECT_DOUBLE_EQ(avatarFrame(in).mouthOpen, 0.7);
}

TEST(AvatarFrameTest, canvas_mascots_wave_walk_and_talk)
{
    // Reactions go round in threes by beat: 1 wave, 2 walk, 3 talk, 4 wave again. They need a
    // counted poke less than 8 s old, so beat 0 gives none after 1 s and beat 4 gives none at 8 s.
    // Voice and mood can combine: done with the voice on both speaks and waves.
    const struct
    {
        Mood mood;
        bool voice;
        qint64 beat;
        double sincePoke;
        PokeReaction reaction;
        bool speaking, waving, walking;
    } cases[] = {
        {Mood::thinking, false, 0, NoPoke, PokeReaction::none, false, false, true},
        {Mood::working, false, 0, NoPoke, PokeReaction::none, false, false, true},
        {Mood::longHaul, false, 0, NoPoke, PokeReaction::none, false, false, true},
        {Mood::done, false, 0, NoPoke, PokeReaction::none, false, true, false},
        {Mood::asking, false, 0, NoPoke, PokeReaction::none, false, true, false},
        {Mood::waiting, false, 0, NoPoke, PokeReaction::none, false, false, false},
        {Mood::stuck, false, 0, NoPoke, PokeReaction::none, false, false, false},
        {Mood::speaking, false, 0, NoPoke, PokeReaction::none, true, false, false},
        {Mood::done, true, 0, NoPoke, PokeReaction::none, true, true, false},
        {Mood::done, true, 1, 2, PokeReaction::wave, false, true, false}, // the reaction silences the voice
        {Mood::waiting, false, 2, 2, PokeReaction::walk, false, false, true},
        {Mood::waiting, false, 3, 2, PokeReaction::talk, true, false, false},
        {Mood::waiting, false, 4, 2, PokeReaction::wave, false, true, false},
        {Mood::waiting, false, 4, 8, PokeReaction::none, false, false, false},
        {Mood::waiting, false, 0, 1, PokeReaction::none, false, false, false}, // no poke counted yet
    };
    for (const auto &c : cases) {
        AvatarInputs in = inputs(c.mood, 26, "robot");
        in.voiceSpeaking = c.voice;
        in.pokeBeat = c.beat;
        in.sincePoke = c.sincePoke;
        const AvatarFrame frame = avatarFrame(in);
        EXPECT_EQ(frame.reaction, c.reaction) << int(c.mood) << " beat " << c.beat;
        EXPECT_EQ(frame.speaking, c.speaking) << int(c.mood) << " beat " << c.beat;
        EXPECT_EQ(frame.waving, c.waving) << int(c.mood) << " beat " << c.beat;
        EXPECT_EQ(frame.walking, c.walking) << int(c.mood) << " beat " << c.beat;
    }
}
