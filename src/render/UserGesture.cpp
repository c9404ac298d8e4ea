#include "render/UserGesture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

struct LastGesture
{
    QPointer<QWidget> target;
    QElapsedTimer clock;
};

LastGesture &lastGesture()
{
    static LastGesture gesture;
    return gesture;
}

class GestureFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonRelease || type == QEvent::KeyPress || type == QEvent::TouchEnd) {
            if (auto *widget = qobject_cast<QWidget *>(watched)) {
                lastGesture().target = widget;
                lastGesture().clock.start();
            }
        }
        return false;
    }
};

} // namespace

void UserGesture::watch()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    qApp->installEventFilter(new GestureFilter(qApp));
}

bool UserGesture::recentlyIn(const QWidget *view)
{
    const LastGesture &gesture = lastGesture();
    if (!view || !gesture.target || !gesture.clock.isValid() || gesture.clock.elapsed() > WindowMs)
        return false;
    return gesture.target == view || view->isAncestorOf(gesture.target);
}
