#pragma once

#include "workspace/ImageZoom.h"

#include <QImage>
#include <QWidget>

class QGestureEvent;
class QVariantAnimation;

// A picture fitted to the widget keeping its aspect ratio, on a given
// background, scaled about its centre by the zoom. The zoom is drawn only: it
// never changes the size the widget asks for. A trackpad pinch (native
// gesture or touch pinch) and Ctrl+wheel zoom; a double click animates back
// to the fitted size.
class ImagePictureView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int MinimumHeight = 200;

    explicit ImagePictureView(QImage image, QWidget *parent = nullptr);

    void setBackground(const QColor &color);
    const ImageZoom &zoom() const { return m_zoom; }
    // The scale drawn now; follows the zoom, eased while a reset animates.
    double shownScale() const { return m_shownScale; }
    // Where the picture is drawn at the shown scale, in widget coordinates.
    QRectF pictureRect() const;

signals:
    void scaleChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    bool gestureEvent(QGestureEvent *event);
    void pinch(double magnification);
    void endPinch();
    void setShownScale(double scale);

    QImage m_image;
    QColor m_background;
    ImageZoom m_zoom;
    double m_shownScale = 1.0;
    double m_nativeMagnification = 1.0;
    QVariantAnimation *m_reset;
};
