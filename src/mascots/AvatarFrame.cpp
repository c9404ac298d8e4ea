/*
 * Works out what an avatar shows at one instant, without drawing it. AvatarInputs::at turns dates
 * into seconds, and avatarFrame combines them with the mood, voice and poke into a size, an
 * expression and movements. No state is kept between calls, so equal inputs give equal frames. For
 * the expression a recent poke comes before the voice, and the voice before the mood; gaze and
 * lids follow the voice or the mood and ignore pokes.
 */
#include "mascots/AvatarFrame.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using Mood = AgentFeeling::Mood;

struct MoodLook
{
    DroidExpression expression;
    // Largest pupil movement as a fraction of the avatar's size.
    double gaze;
    double blinkPeriod; // 0: the eyes do not blink
    // Multiplies the eye openness, so 0.6 keeps the lids at least 40 % closed.
    double lidFactor;
    bool waving;
    bool walking;
};

MoodLook lookOf(Mood mood)
{
    switch (mood) {
    case Mood::thinking:
        return {DroidExpression::thinking, 0.055, 3.4, 1, false, true};
    case Mood::working:
        return {DroidExpression::coding, 0.022, 0, 0.6, false, true};
    case Mood::done:
        return {DroidExpression::celebrating, 0.018, 3.4, 1, true, false};
    case Mood::waiting:
        return {DroidExpression::curious, 0.012, 5.2, 1, false, false};
    case Mood::stuck:
        return {DroidExpression::surprised, 0.045, 3.4, 1, false, false};
    case Mood::asking:
        return {DroidExpression::explaining, 0.03, 2.8, 1, true, false};
    case Mood::longHaul:
        return {DroidExpression::focused, 0.035, 6.1, 1, false, true};
    case Mood::speaking:
        return {DroidExpression::speaking, 0.02, 3.9, 1, false, false};
    }
    return {DroidExpression::curious, 0.012, 5.2, 1, false, false};
}

// Every waiting avatar shows the same face at the same moment of the wall clock.
DroidExpression waitingExpression(double sinceReference)
{
    static constexpr DroidExpression cycle[]
        = {DroidExpression::curious, DroidExpression::happy, DroidExpression::confident, DroidExpression::winking,
           DroidExpression::sleepy};
    const double step = std::floor(sinceReference / AvatarTiming::WaitingCycleSeconds);
    // For step -1 this is -1 - 5 * (-1) = 4, the last face, where an integer % would keep the
    // minus sign.
    const double position = step - 5 * std::floor(step / 5); // never negative, even before 2001
    return cycle[std::clamp(int(position), 0, 4)];
}

// A poke shows for 8 seconds; a poke "from the future" (the clock was set
// back) shows nothing rather than lasting until the clock catches up.
bool withinReaction(double sincePoke)
{
    return sincePoke >= 0 && sincePoke < AvatarTiming::ReactionSeconds;
}

double eyeOpenness(double t, double period)
{
    if (period <= 0)
        return 1;
    const double b = std::fmod(t, period);
    // The blink fills the first 0.18 s of each period. Openness falls from 1 to 0.1 at 0.09 s and
    // rises again; at 0.045 s it is 0.55.
    return b < 0.18 ? 0.1 + 0.9 * std::abs(b - 0.09) / 0.09 : 1;
}

} // namespace

AvatarInputs AvatarInputs::at(const QDateTime &now, const QDateTime &start, const QDateTime &pokedAt)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    AvatarInputs in;
    in.t = std::max(0.0, start.msecsTo(now) / 1000.0);
    // Not clamped like t, because a negative value is how withinReaction recognises a poke that
    // lies in the future.
    in.sincePoke = pokedAt.msecsTo(now) / 1000.0;
    in.sinceReference = reference.msecsTo(now) / 1000.0;
    return in;
}

AvatarFrame avatarFrame(const AvatarInputs &in)
{
    using namespace AvatarTiming;
    AvatarFrame frame;
    const double base = std::isfinite(in.baseSize) ? std::max(0.0, in.baseSize) : 0.0;
    const double s = in.roomy ? RoomyFactor * base : base;
    const double t = std::isfinite(in.t) ? std::max(0.0, in.t) : 0.0;
    const MoodLook look = lookOf(in.mood);
    const bool reacting = withinReaction(in.sincePoke);
    frame.size = s;
    frame.droid = in.style == QLatin1String("droid");
    frame.fullBody = frame.droid && s >= FullBodySize;

    // Adding 12 before the second % keeps negative beats in range: -1 gives 11 and 13 gives 1. The
    // cast relies on twelve expressions numbered from 0.
    if (reacting)
        frame.expression = DroidExpression(((in.pokeBeat % 12) + 12) % 12);
    else if (in.voiceSpeaking)
        frame.expression = DroidExpression::speaking;
    else if (in.mood == Mood::waiting)
        frame.expression = waitingExpression(in.sinceReference);
    else
        frame.expression = look.expression;

    const double amplitude = in.voiceSpeaking ? 0.02 : look.gaze;
    // The weights add up to 1, so g stays within s * amplitude.
    const double g = (0.75 * std::sin(1.1 * t) + 0.25 * std::sin(0.43 * t)) * s * amplitude;
    // Turns the offset back into a fraction of the size; the lower bound of 1 avoids dividing by
    // zero for an empty avatar.
    frame.pupilOffset = g / std::max(1.0, s);

    const double period = in.voiceSpeaking ? 3.9 : look.blinkPeriod;
    const double lidFactor = in.voiceSpeaking ? 1 : look.lidFactor;
    // Working has no blink period, so its openness is 1 and lidClose stays at 1 - 0.6 = 0.4.
    frame.lidClose = 1 - eyeOpenness(t, period) * lidFactor;
    frame.mouthOpen = in.voiceSpeaking ? std::clamp(in.voiceMouthOpen, 0.0, 1.0) : 0;

    // Beats 1, 2 and 3 wave, walk and talk, and beat 4 waves again. The chosen movement replaces
    // those of mood and voice, while a beat of 0 or less changes only the expression.
    if (reacting && in.pokeBeat > 0) {
        static constexpr PokeReaction reactions[] = {PokeReaction::wave, PokeReaction::walk, PokeReaction::talk};
        frame.reaction = reactions[(in.pokeBeat - 1) % 3];
        frame.speaking = frame.reaction == PokeReaction::talk;
        frame.waving = frame.reaction == PokeReaction::wave;
        frame.walking = frame.reaction == PokeReaction::walk;
    } else {
        frame.speaking = in.voiceSpeaking || in.mood == Mood::speaking;
        frame.waving = look.waving;
        frame.walking = look.walking;
    }

    // Depends on the time since the poke alone, whatever the beat. The scale peaks at 1.1 halfway
    // and is back at 1 by the end.
    if (in.sincePoke >= 0 && in.sincePoke < BounceSeconds)
        frame.scale = 1 + 0.1 * std::sin(std::numbers::pi * in.sincePoke / BounceSeconds);
    return frame;
}
