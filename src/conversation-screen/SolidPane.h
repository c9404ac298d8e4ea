#pragma once

#include <QColor>
#include <QWidget>

// A widget that paints itself in one solid colour, whatever the style sheets
// around it say: Qt counts it as opaque, so moving it in a scroll area is a
// blit with only the uncovered strip painted, and what lies under it is left
// alone. Its contents stay where they are as it grows.
class SolidPane : public QWidget
{
    Q_OBJECT

public:
    explicit SolidPane(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::black;
};
