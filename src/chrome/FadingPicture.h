#pragma once

#include <QPixmap>
#include <QWidget>

// A still picture of a widget that moves and fades in its stead. Painting a
// picture at an opacity is cheap; an opacity effect on the live widget renders
// its whole tree off screen again whenever it moves or any part of it changes.
//
// A picture of a widget that covers its whole parent also holds a still
// backdrop, what lies beneath the widget, and then stands over the whole
// parent as an opaque stage: the widget's picture moves and fades over the
// backdrop, and nothing under the stage is drawn again at each frame.
class FadingPicture : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)
    Q_PROPERTY(QPoint place READ place WRITE setPlace)

public:
    // A picture of `widget` as it stands now, over its parent, in its place,
    // at `opacity`.
    static FadingPicture *of(QWidget *widget, qreal opacity = 1.0);
    // Draws a picture of `widget` ahead of time and keeps its memory, so a
    // large widget's first transition pays neither for fresh memory nor for
    // the first layout and drawing of its parts. The three steps of it, each
    // of which may run in a turn of its own: the first layout and styling of
    // the widget's parts, its picture, the memory of its backdrop.
    static void prepare(QWidget *widget);
    static void prepareLayout(QWidget *widget);
    static void preparePicture(QWidget *widget);
    static void prepareBackdrop(QWidget *widget);
    // Whether `widget` fills its whole parent with opaque paint: its picture
    // can fade over a backdrop.
    static bool coversParent(const QWidget *widget);

    FadingPicture(const QPixmap &picture, QWidget *parent);

    qreal opacity() const { return m_opacity; }
    // At zero a picture without a backdrop is hidden: showing an invisible
    // picture would make everything under it paint again for nothing.
    void setOpacity(qreal opacity);
    // Where the picture stands, in its parent.
    QPoint place() const { return m_place; }
    void setPlace(QPoint place);

    // Draws the next part of a picture of what lies under this picture in
    // its parent; with the last part it becomes the opaque stage over the
    // whole parent. Returns whether the backdrop is complete.
    bool drawBackdropPart();
    bool hasBackdrop() const { return !m_backdrop.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QPixmap m_backdrop;
    QPixmap m_backdropBuffer; // the parts drawn so far
    int m_drawnBands = 0;
    qreal m_opacity = 1.0;
    QPoint m_place;
};
