#include "workspace/ImageZoom.h"

#include <algorithm>

void ImageZoom::pinchChanged(double magnification)
{
    m_scale = std::clamp(m_lastScale * magnification, MinScale, MaxScale);
}

void ImageZoom::pinchEnded()
{
    m_lastScale = m_scale;
}

void ImageZoom::reset()
{
    m_scale = 1.0;
    m_lastScale = 1.0;
}
