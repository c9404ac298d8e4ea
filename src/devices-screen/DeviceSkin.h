#pragma once

#include "devices/DeviceSkinLayout.h"
#include "devices/Simulator.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

#include <functional>

// The drawn device frame around the live screen: scales the device to its
// space and turns clicks and drags on the screen into taps and swipes in
// positions normalised to the screen. Geometry comes from DeviceSkinLayout.
// A new picture is scaled to the screen, and the body for a new shape is
// drawn, on a worker; the window's thread only draws the copies.
class DeviceSkin : public QWidget
{
    Q_OBJECT

public:
    using TapHandler = std::function<void(double x, double y)>;
    using SwipeHandler = std::function<void(double x1, double y1, double x2, double y2)>;

    explicit DeviceSkin(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    // The picture as drawn: the latest one scaled to the screen's size.
    QImage scaledImage() const { return m_scaled; }
    void setKind(Simulator::Kind kind);
    // Laid over the dark screen while there is no image; the skin takes it
    // and gives it its text colour.
    void setPlaceholder(QWidget *placeholder);
    QWidget *placeholder() const { return m_placeholder; }
    // Unset handlers make the gesture do nothing.
    void setHandlers(TapHandler onTap, SwipeHandler onSwipe);
    void setPlainColor(const QColor &color);

    // The screen's rectangle in widget coordinates.
    QRectF screenRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF outerRect() const;
    // Where the picture goes: it fills the screen, centred, its shape kept.
    QRectF imageTarget() const;
    void scaleImage();
    void placePlaceholder();
    void colourPlaceholder();

    struct ChromeKey
    {
        QSize size;
        Simulator::Kind kind = Simulator::Kind::Phone;
        QSizeF screen;
        qreal ratio = 0;
        bool operator==(const ChromeKey &) const = default;
    };
    // The drawn body, for the shape `key` with its outline at `outer`.
    struct Chrome
    {
        QImage image;
        ChromeKey key;
        QRectF outer;
    };
    ChromeKey chromeKey(const DeviceSkinLayout::Layout &layout) const;
    // Draws the body for the current shape on a worker, one at a time.
    void drawChromeAside();
    Chrome m_chrome;
    bool m_chromeDrawing = false;
    QImage m_image;
    QImage m_scaled;
    bool m_scaling = false;
    // A new picture or size came while a scaling ran.
    bool m_scaleAgain = false;
    Simulator::Kind m_kind = Simulator::Kind::Phone;
    QWidget *m_placeholder = nullptr;
    TapHandler m_onTap;
    SwipeHandler m_onSwipe;
    QColor m_plain = Qt::white;
    QPointF m_pressAt;
    bool m_pressed = false;
};
