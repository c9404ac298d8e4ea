#pragma once

#include <QColor>
#include <QLabel>

// A short word on a filled capsule, 7 points of padding at the sides and 3
// above and below.
class CapsuleBadge : public QLabel
{
    Q_OBJECT

public:
    explicit CapsuleBadge(QWidget *parent = nullptr);

    void setColours(const QColor &fill, const QColor &ink);
    QColor fill() const { return m_fill; }
    QColor ink() const { return m_ink; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_ink;
};
