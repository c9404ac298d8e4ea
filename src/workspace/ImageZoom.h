#pragma once

// The zoom of the image viewer: a pinch multiplies the zoom it started from,
// kept within 1…6 times the fitted size; the next pinch (or Ctrl+wheel step)
// continues from where the last one ended.
class ImageZoom
{
public:
    static constexpr double MinScale = 1.0;
    static constexpr double MaxScale = 6.0;

    double scale() const { return m_scale; }
    double lastScale() const { return m_lastScale; }

    // A pinch in progress, `magnification` relative to its start.
    void pinchChanged(double magnification);
    // The pinch is over: the next one starts from the current zoom.
    void pinchEnded();
    // Back to the fitted size.
    void reset();

private:
    double m_scale = 1.0;
    double m_lastScale = 1.0;
};
