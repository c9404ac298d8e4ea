/*
 * Converts an agent's mood and gesture between enum value and word, searching one table per enum
 * in both directions. A word the agent reports passes through the FromName methods, which give no
 * value for a word without a row.
 */
#include "conversation-model/AgentFeeling.h"

#include "core/RawValueTable.h"

namespace {

// Reading and writing both use these rows, so a new mood needs one here.
const RawValueRow<AgentFeeling::Mood> MoodRows[]{
    {AgentFeeling::Mood::thinking, "thinking"},
    {AgentFeeling::Mood::working, "working"},
    {AgentFeeling::Mood::done, "done"},
    {AgentFeeling::Mood::waiting, "waiting"},
    {AgentFeeling::Mood::stuck, "stuck"},
    {AgentFeeling::Mood::asking, "asking"},
    {AgentFeeling::Mood::longHaul, "longHaul"},
    {AgentFeeling::Mood::speaking, "speaking"},
};

const RawValueRow<AgentFeeling::Gesture> GestureRows[]{
    {AgentFeeling::Gesture::none, "none"},
    {AgentFeeling::Gesture::nod, "nod"},
    {AgentFeeling::Gesture::shake, "shake"},
    {AgentFeeling::Gesture::bounce, "bounce"},
    {AgentFeeling::Gesture::tilt, "tilt"},
};

} // namespace

std::optional<AgentFeeling::Mood> AgentFeeling::moodFromName(const QString &word)
{
    const std::optional<Mood> mood = valueForRaw(MoodRows, word);
    // Only the six moods an agent may report; longHaul and speaking are the app's own.
    if (mood == Mood::longHaul || mood == Mood::speaking)
        return std::nullopt;
    // An unknown word is an empty optional here, which equals neither mood above.
    return mood;
}

std::optional<AgentFeeling::Gesture> AgentFeeling::gestureFromName(const QString &word)
{
    return valueForRaw(GestureRows, word);
}

// Names all eight moods, so "longHaul" written here is refused by moodFromName.
QString AgentFeeling::moodName(Mood mood)
{
    return rawValueIn(MoodRows, mood);
}

QString AgentFeeling::gestureName(Gesture gesture)
{
    return rawValueIn(GestureRows, gesture);
}
