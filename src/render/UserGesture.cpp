#include "render/UserGesture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

// Lives as a child of the application, so what it remembers ends with it.
class GestureFilter : public QObject
{
public:
    explicit GestureFilter(QObject *parent)
        : QObject(parent)
    {
        s_current = this;
    }
    ~GestureFilter() override { s_current = nullptr; }

    static GestureFilter *s_current;
    QPointer<QWidget> target;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonRelease || type == QEvent::KeyPress || type == QEvent::TouchEnd) {
            if (watched->isWidgetType()) {
                target = static_cast<QWidget *>(watched);
                clock.start();
            }
        }
        return false;
    }
};

GestureFilter *GestureFilter::s_current = nullptr;

} // namespace

void UserGesture::watch()
{
    if (GestureFilter::s_current || !qApp)
        return;
    qApp->installEventFilter(new GestureFilter(qApp));
}

bool UserGesture::recentlyIn(const QWidget *view)
{
    const GestureFilter *gesture = GestureFilter::s_current;
    if (!view || !gesture || !gesture->target || !gesture->clock.isValid() || gesture->clock.elapsed() > WindowMs)
        return false;
    return gesture->target == view || view->isAncestorOf(gesture->target);
}
