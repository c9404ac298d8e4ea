#pragma once

#include <QString>
#include <QTemporaryDir>

// `text` spoken by flite with `voice` and brought to the dictation format
// (16 kHz mono 16-bit WAV) in `dir`; empty when flite or sox failed. The
// voices kal16, rms and slt are the ones PocketSphinx's English model hears best.
QString spokenWav(const QTemporaryDir &dir, const QString &text, const QString &voice);
