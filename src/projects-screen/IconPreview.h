#pragma once

#include <QImage>
#include <QWidget>

// The app icon at 128 × 128 points on a rounded square (corner radius 28):
// the image scaled to fill and clipped to the square, or a dashed app symbol
// when there is none; while busy a spinning arc lies over it.
class IconPreview : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Side = 128;
    static constexpr double CornerRadius = 28.0;

    explicit IconPreview(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    QImage image() const { return m_image; }
    void setBusy(bool busy);
    bool busy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QImage m_image;
    bool m_busy = false;
    int m_spinTimer = 0;
    int m_angle = 0;
};
