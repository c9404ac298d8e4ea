#pragma once

#include <QString>

#include <optional>

// The spoken send code: a short number said at the end of a dictated message
// to send it, in digits or digit words ("one two three").
namespace SpokenSendCode {

// 3 to 8 numeric characters once blanks and tabs around it are trimmed.
bool isSendCodeFormat(const QString &code);
// The transcript without the trailing code, or none when it does not end in it.
std::optional<QString> strip(const QString &transcript, const QString &code);
// `first` and `second` with one blank between; the other when one is empty.
QString joinTranscript(const QString &first, const QString &second);

} // namespace SpokenSendCode

inline std::optional<QString> stripSpokenSendCode(const QString &transcript, const QString &code)
{
    return SpokenSendCode::strip(transcript, code);
}
