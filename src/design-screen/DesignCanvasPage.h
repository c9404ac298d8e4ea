#pragma once

#include <QColor>
#include <QWidget>

// The page the rendered screen sits on in the canvas, under a faint tint
// while the screen is edited. It paints the tint itself: a style sheet on
// the canvas would style every element below it, and each element made or
// moved would then match the sheet's rules again.
class DesignCanvasPage : public QWidget
{
    Q_OBJECT

public:
    explicit DesignCanvasPage(QWidget *parent = nullptr);

    QColor tint() const { return m_tint; }
    void setTint(const QColor &tint);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint = Qt::transparent;
};
