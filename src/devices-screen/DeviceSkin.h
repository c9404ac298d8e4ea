#pragma once

#include "devices/Simulator.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>

// The drawn device frame around the live screen: scales the device to its
// space and turns clicks and drags on the screen into taps and swipes in
// positions normalised to the screen. Geometry comes from DeviceSkinLayout.
class DeviceSkin : public QWidget
{
    Q_OBJECT

public:
    using TapHandler = std::function<void(double x, double y)>;
    using SwipeHandler = std::function<void(double x1, double y1, double x2, double y2)>;

    explicit DeviceSkin(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setKind(Simulator::Kind kind);
    // Shown on the dark screen while there is no image.
    void setPlaceholder(const QString &text);
    QString placeholder() const { return m_placeholder; }
    // Unset handlers make the gesture do nothing.
    void setHandlers(TapHandler onTap, SwipeHandler onSwipe);
    void setPlainColor(const QColor &color);

    // The screen's rectangle in widget coordinates.
    QRectF screenRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF outerRect() const;

    QImage m_image;
    Simulator::Kind m_kind = Simulator::Kind::Phone;
    QString m_placeholder;
    TapHandler m_onTap;
    SwipeHandler m_onSwipe;
    QColor m_plain = Qt::white;
    QPointF m_pressAt;
    bool m_pressed = false;
};
