#include "workspace-screen/ImagePictureView.h"

#include <QGestureEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace {

// One wheel notch (120 eighths of a degree) zooms by about a fifth.
constexpr double WheelZoomBase = 1.0015;

} // namespace

ImagePictureView::ImagePictureView(QImage image, QWidget *parent)
    : QWidget(parent)
    , m_image(std::move(image))
    , m_reset(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("imagePicture"));
    setMinimumHeight(MinimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grabGesture(Qt::PinchGesture);
    m_reset->setDuration(350);
    m_reset->setEasingCurve(QEasingCurve::InOutQuad);
    connect(m_reset, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setShownScale(value.toDouble()); });
}

void ImagePictureView::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

QRectF ImagePictureView::pictureRect() const
{
    if (m_image.isNull())
        return {};
    QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    fitted *= m_shownScale;
    QRectF target(QPointF(), fitted);
    target.moveCenter(QRectF(rect()).center());
    return target;
}

bool ImagePictureView::event(QEvent *event)
{
    if (event->type() == QEvent::Gesture)
        return gestureEvent(static_cast<QGestureEvent *>(event));
    if (event->type() == QEvent::NativeGesture) {
        auto *native = static_cast<QNativeGestureEvent *>(event);
        switch (native->gestureType()) {
        case Qt::BeginNativeGesture:
            m_nativeMagnification = 1.0;
            return true;
        case Qt::ZoomNativeGesture:
            // Each event carries the change since the previous one.
            m_nativeMagnification += native->value();
            pinch(m_nativeMagnification);
            return true;
        case Qt::EndNativeGesture:
            endPinch();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

bool ImagePictureView::gestureEvent(QGestureEvent *event)
{
    auto *gesture = static_cast<QPinchGesture *>(event->gesture(Qt::PinchGesture));
    if (!gesture)
        return false;
    pinch(gesture->totalScaleFactor());
    if (gesture->state() == Qt::GestureFinished || gesture->state() == Qt::GestureCanceled)
        endPinch();
    event->accept(gesture);
    return true;
}

void ImagePictureView::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    // Each wheel step is a small pinch of its own, continuing from the last.
    pinch(std::pow(WheelZoomBase, event->angleDelta().y()));
    endPinch();
    event->accept();
}

void ImagePictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    const double from = m_shownScale;
    m_zoom.reset();
    m_reset->stop();
    m_reset->setStartValue(from);
    m_reset->setEndValue(1.0);
    m_reset->start();
}

void ImagePictureView::pinch(double magnification)
{
    m_reset->stop();
    m_zoom.pinchChanged(magnification);
    setShownScale(m_zoom.scale());
}

void ImagePictureView::endPinch()
{
    m_zoom.pinchEnded();
}

void ImagePictureView::setShownScale(double scale)
{
    if (qFuzzyCompare(scale, m_shownScale))
        return;
    m_shownScale = scale;
    update();
    emit scaleChanged();
}

void ImagePictureView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureRect(), m_image);
}
