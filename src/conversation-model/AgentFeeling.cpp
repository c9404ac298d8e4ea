#include "conversation-model/AgentFeeling.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<const char *, AgentFeeling::Mood>, 8> moodNames{{
    {"thinking", AgentFeeling::Mood::thinking},
    {"working", AgentFeeling::Mood::working},
    {"done", AgentFeeling::Mood::done},
    {"waiting", AgentFeeling::Mood::waiting},
    {"stuck", AgentFeeling::Mood::stuck},
    {"asking", AgentFeeling::Mood::asking},
    {"longHaul", AgentFeeling::Mood::longHaul},
    {"speaking", AgentFeeling::Mood::speaking},
}};

constexpr std::array<std::pair<const char *, AgentFeeling::Gesture>, 5> gestureNames{{
    {"none", AgentFeeling::Gesture::none},
    {"nod", AgentFeeling::Gesture::nod},
    {"shake", AgentFeeling::Gesture::shake},
    {"bounce", AgentFeeling::Gesture::bounce},
    {"tilt", AgentFeeling::Gesture::tilt},
}};

} // namespace

std::optional<AgentFeeling::Mood> AgentFeeling::moodFromName(const QString &word)
{
    // Only the six moods an agent may report; longHaul and speaking are the app's own.
    for (int i = 0; i < 6; ++i) {
        if (word == QLatin1String(moodNames[i].first))
            return moodNames[i].second;
    }
    return std::nullopt;
}

std::optional<AgentFeeling::Gesture> AgentFeeling::gestureFromName(const QString &word)
{
    for (const auto &[name, gesture] : gestureNames) {
        if (word == QLatin1String(name))
            return gesture;
    }
    return std::nullopt;
}

QString AgentFeeling::moodName(Mood mood)
{
    for (const auto &[name, value] : moodNames) {
        if (value == mood)
            return QString::fromLatin1(name);
    }
    return {};
}

QString AgentFeeling::gestureName(Gesture gesture)
{
    for (const auto &[name, value] : gestureNames) {
        if (value == gesture)
            return QString::fromLatin1(name);
    }
    return {};
}
