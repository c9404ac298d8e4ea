/*
 * Holds the speech state for the avatars and passes it through assignIfChanged before it signals.
 */
#include "mascots/MascotVoice.h"

#include "core/AssignIfChanged.h"

#include <algorithm>
#include <cmath>

MascotVoice::MascotVoice(QObject *parent)
    : QObject(parent)
{
}

void MascotVoice::setSpeaking(bool speaking)
{
    if (assignIfChanged(m_speaking, speaking))
        emit changed();
}

void MascotVoice::setMouthOpen(double open)
{
    // std::clamp would let NaN through, so it becomes 0, a closed mouth, first.
    const double kept = std::isnan(open) ? 0 : std::clamp(open, 0.0, 1.0);
    if (assignIfChanged(m_mouthOpen, kept))
        emit changed();
}
