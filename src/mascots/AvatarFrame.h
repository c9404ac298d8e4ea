#pragma once

#include "conversation-model/AgentFeeling.h"
#include "mascots/DroidExpression.h"

#include <QDateTime>
#include <QString>

// A canvas mascot's short answer to a poke.
enum class PokeReaction { none, wave, walk, talk };

// Everything one frame of the avatar depends on.
struct AvatarInputs
{
    AgentFeeling::Mood mood = AgentFeeling::Mood::waiting;
    double baseSize = 0;
    bool roomy = false;
    QString style;
    bool voiceSpeaking = false;
    double voiceMouthOpen = 0;
    qint64 pokeBeat = 0;
    // Seconds since the view was made, since the latest poke, and since
    // 2001-01-01 00:00:00 UTC.
    double t = 0;
    double sincePoke = 0;
    double sinceReference = 0;

    // The three times read from the clocks.
    static AvatarInputs at(const QDateTime &now, const QDateTime &start, const QDateTime &pokedAt);
};

// What the mascot drawing is given for one frame.
struct AvatarFrame
{
    double size = 0; // edge of the square the mascot fills
    double scale = 1; // the bounce, about the centre
    bool droid = false; // the droid drawings, else a canvas mascot
    bool fullBody = false;
    DroidExpression expression = DroidExpression::happy;
    double pupilOffset = 0;
    double lidClose = 0;
    double mouthOpen = 0;
    PokeReaction reaction = PokeReaction::none;
    bool speaking = false;
    bool waving = false;
    bool walking = false;

    friend bool operator==(const AvatarFrame &, const AvatarFrame &) = default;
};

namespace AvatarTiming {
constexpr double FrameSeconds = 0.05;
constexpr double ReactionSeconds = 8;
constexpr double BounceSeconds = 0.45;
constexpr double WaitingCycleSeconds = 13;
constexpr double FullBodySize = 52;
constexpr double RoomyFactor = 1.5;
} // namespace AvatarTiming

AvatarFrame avatarFrame(const AvatarInputs &in);
