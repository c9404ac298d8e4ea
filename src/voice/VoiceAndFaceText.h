#pragma once

#include "voice/SpeechEngine.h"

#include <QList>
#include <QString>

#include <optional>

// The texts and filters of the voice and face section, worked out from the
// settings they describe. Pure, so the section's rules test without widgets.
namespace VoiceAndFaceText {

// The mascot styles in the face row's order.
QStringList faceStyles();

// What the send-code field stores for a typed text: its number characters
// (any script, counted by code point) in order, at most eight.
QString filteredSendCode(const QString &typed);

struct SendCodeStatus
{
    bool active = false;
    QString text;
    QString symbol;
};
// None while the code is empty.
std::optional<SendCodeStatus> sendCodeStatus(const QString &code);
QString sendCodeHelp(const QString &code);
// The help is a warning (orange) for a code too short to be active.
bool sendCodeHelpWarns(const QString &code);

QString alwaysListeningHelp(const QString &sendCode);
// "2 min" … and "1 hour" for 60.
QString silenceChoice(int minutes);
QString usedToday(int used, int cap);
QString replyStyleHelp(const QString &style);
QString screenModeHelp(bool voiceOnly);

// The voice picker's sections: one per language code, in the order of each
// language's first voice in `voices`, voices kept in list order.
struct VoiceGroup
{
    QString language;
    QList<SpeechVoice> voices;
};
QList<VoiceGroup> voiceGroups(const QList<SpeechVoice> &voices);

} // namespace VoiceAndFaceText
