#include "conversation-model/Speaker.h"

#include "core/AssignIfChanged.h"

#include <QDebug>

Speaker::Speaker(SpeakFunction speak, StopFunction stop, QObject *parent)
    : QObject(parent)
    , m_speak(std::move(speak))
    , m_stop(std::move(stop))
{
}

void Speaker::setSpeaking(bool speaking)
{
    if (assignIfChanged(m_speaking, speaking))
        emit isSpeakingChanged();
}

void Speaker::setAudioError(const QString &text)
{
    if (assignIfChanged(m_audioError, text))
        emit audioErrorChanged();
}

void Speaker::speak(const QString &text, bool force)
{
    if (text.trimmed().isEmpty()) {
        qInfo().noquote() << QStringLiteral("🔇 Nothing speakable");
        return;
    }
    if (m_speak)
        m_speak(text, force);
}

void Speaker::stop()
{
    if (m_stop)
        m_stop();
    setSpeaking(false);
}
