#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <optional>

// The mascot's mood and gesture as the agent last reported it, stamped with
// the moment it was read.
struct AgentFeeling
{
    enum class Mood { thinking, working, done, waiting, stuck, asking, longHaul, speaking };
    enum class Gesture { none, nod, shake, bounce, tilt };

    Mood mood = Mood::thinking;
    Gesture gesture = Gesture::none;
    QDateTime at;

    // "thinking", "working", "done", "waiting", "stuck", "asking"; anything else is none.
    static std::optional<Mood> moodFromName(const QString &word);
    // "none", "nod", "shake", "bounce", "tilt"; anything else is none.
    static std::optional<Gesture> gestureFromName(const QString &word);
    static QString moodName(Mood mood);
    static QString gestureName(Gesture gesture);

    friend bool operator==(const AgentFeeling &, const AgentFeeling &) = default;
};

Q_DECLARE_METATYPE(AgentFeeling)
