#pragma once

#include <QPixmap>
#include <QWidget>

// A still picture of a widget that moves and fades in its stead. Painting a
// picture at an opacity is cheap; an opacity effect on the live widget renders
// its whole tree off screen again whenever it moves or any part of it changes.
class FadingPicture : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    // A picture of `widget` as it stands now, over its parent, in its place,
    // at `opacity`.
    static FadingPicture *of(QWidget *widget, qreal opacity = 1.0);
    // Draws a picture of `widget` ahead of time and keeps its memory, so a
    // large widget's first transition pays neither for fresh memory nor for
    // the first layout and drawing of its parts.
    static void prepare(QWidget *widget);

    FadingPicture(const QPixmap &picture, QWidget *parent);

    qreal opacity() const { return m_opacity; }
    // At zero the picture is hidden: showing an invisible picture would make
    // everything under it paint again for nothing.
    void setOpacity(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    qreal m_opacity = 1.0;
};
