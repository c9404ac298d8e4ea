/*
 * Works out the wording and small lists for the voice and face settings from the values passed in,
 * and keeps no state between calls. A typed send code is first reduced by filteredSendCode(). The
 * status line, the help text and the warning flag then each judge the stored code with
 * SpokenSendCode::isSendCodeFormat, so they agree on when a code is active. An empty code counts
 * as unset, not as faulty, and gives no status and no warning.
 */
#include "voice/VoiceAndFaceText.h"

#include "voice/SpokenSendCode.h"

#include <QCoreApplication>

namespace VoiceAndFaceText {

namespace {
constexpr qsizetype MaxSendCodeLength = 8;

// Free functions have no class of their own to translate in, so the context is named here.
// Translations are looked up under this exact name.
QString tr(const char *text)
{
    return QCoreApplication::translate("VoiceAndFaceSection", text);
}
} // namespace

QStringList faceStyles()
{
    return {QStringLiteral("robot"), QStringLiteral("owl"),    QStringLiteral("penguin"),
            QStringLiteral("fox"),   QStringLiteral("dragon"), QStringLiteral("droid")};
}

// Keeps number characters in the order typed and drops the rest, so "a1-2b3" gives "123".
QString filteredSendCode(const QString &typed)
{
    // By code point: a digit outside the basic plane is one character, never half of one.
    QList<char32_t> kept;
    for (const char32_t point : typed.toUcs4()) {
        // The limit counts characters kept, not characters read: "12-34-56-789" still gives
        // "12345678".
        if (kept.size() == MaxSendCodeLength)
            break;
        // QChar::isNumber takes in the Unicode number categories, not just 0 to 9.
        if (QChar::isNumber(point))
            kept.append(point);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

std::optional<SendCodeStatus> sendCodeStatus(const QString &code)
{
    if (code.isEmpty())
        return std::nullopt;
    if (!SpokenSendCode::isSendCodeFormat(code))
        return SendCodeStatus{false, tr("Not active — at least 3 digits"),
                              QStringLiteral("exclamationmark.triangle.fill")};
    QStringList spoken;
    // Splits the code so that it is shown as it must be spoken: "123" becomes "1 2 3".
    for (const char32_t point : code.toUcs4())
        spoken.append(QString::fromUcs4(&point, 1));
    return SendCodeStatus{true, tr("Active — say ") + spoken.join(u' ') + tr(" to send"),
                          QStringLiteral("checkmark.circle.fill")};
}

QString sendCodeHelp(const QString &code)
{
    if (SpokenSendCode::isSendCodeFormat(code))
        return tr("Say these digits ONE BY ONE at the end of what you dictate and it sends — \"three four three "
                  "four\", not \"thirty four\". The digits are not part of the message.");
    // An empty code fails the format test above as well, so it has to be caught here before the
    // warning about short codes.
    if (code.isEmpty())
        return tr("Optional. Set digits here and speaking them at the end of a dictation sends it, instead of "
                  "reaching for the send button.");
    return tr("A one or two digit code would fire on numbers that belong in what you are saying — \"add 2 buttons\" "
              "would send. Three digits or more.");
}

bool sendCodeHelpWarns(const QString &code)
{
    return !code.isEmpty() && !SpokenSendCode::isSendCodeFormat(code);
}

QString alwaysListeningHelp(const QString &sendCode)
{
    return tr("Keeps the microphone on so you can talk without tapping it. Speech is recognised on this device and "
              "never uploaded. Nothing is sent until you say your send code")
        + (sendCode.isEmpty() ? tr(" — set one below first, or dictation will only fill the box.") : QStringLiteral("."))
        + tr(" Runs only while the app is open.");
}

QString silenceChoice(int minutes)
{
    // Only 60 is turned into hours; 120 would read "120 min".
    return minutes == 60 ? tr("1 hour") : QString::number(minutes) + tr(" min");
}

QString usedToday(int used, int cap)
{
    return QString::number(used) + tr(" of ") + QString::number(cap);
}

QString replyStyleHelp(const QString &style)
{
    if (style == QLatin1String("technical"))
        return tr("Straight to what changed and why — file names, symbols and the cause up front.");
    if (style == QLatin1String("plain"))
        return tr("Everyday words only. What it means for you, and nothing about files or code — ask if you want the "
                  "detail.");
    // Any style other than the two above, an empty one included, gets this text.
    return tr("What it means for you first, in everyday words, with the technical detail underneath for when you "
              "want it.");
}

QString screenModeHelp(bool voiceOnly)
{
    if (voiceOnly)
        return tr("Only the agent's face, speaking. Hold the microphone to talk and it answers aloud. The work still "
                  "goes into your project files, and the conversation is written to .vantle/voice-transcript.md so "
                  "you can read it later.");
    return tr("The usual view: output appears as the agent works, and it speaks if \"Speak replies\" is on.");
}

// Looks for an existing group for each voice and opens a new one when there is none. Voices in the
// order en, de, en give two groups: en with two voices, then de with one.
QList<VoiceGroup> voiceGroups(const QList<SpeechVoice> &voices)
{
    QList<VoiceGroup> groups;
    for (const SpeechVoice &voice : voices) {
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&voice](const VoiceGroup &g) { return g.language == voice.language; });
        if (group == groups.end())
            groups.append({voice.language, {voice}});
        else
            group->voices.append(voice);
    }
    return groups;
}

} // namespace VoiceAndFaceText
