#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>

// A plain widget over a rounded background: a colour or a diagonal
// gradient, optionally a border. A negative radius draws a capsule.
class SpecRoundedBox : public QWidget
{
    Q_OBJECT

public:
    explicit SpecRoundedBox(QWidget *parent = nullptr);

    void setFill(const QColor &color);
    void setGradient(const QList<QColor> &colors);
    void setRadius(qreal radius);
    void setBorder(const QColor &color, qreal width);
    // Children are cut to the rounded shape too.
    void setClipsChildren(bool clips);

    QColor fillColor() const { return m_fill; }
    QList<QColor> gradient() const { return m_gradient; }
    qreal radius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPainterPath shape() const;
    void updateMask();

    QColor m_fill = Qt::transparent;
    QList<QColor> m_gradient;
    qreal m_radius = 0;
    QColor m_border = Qt::transparent;
    qreal m_borderWidth = 0;
    bool m_clipsChildren = false;
};
