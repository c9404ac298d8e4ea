#include "chrome/Transition.h"

#include "platform/ReduceMotion.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

namespace {

constexpr auto RunningProperty = "vantleTransition";
constexpr auto HomeProperty = "vantleTransitionHome";

// Where the widget stands while it is off its edge.
QPoint offEdge(const QWidget *widget, Transition::Edge edge, QPoint home)
{
    if (edge == Transition::Edge::top)
        return {home.x(), -widget->height()};
    if (edge == Transition::Edge::bottom && widget->parentWidget())
        return {home.x(), widget->parentWidget()->height()};
    return home;
}

// A fade needs the widget's one graphics effect: a widget that already has
// another (a shadow) only moves.
QGraphicsOpacityEffect *fadeEffect(QWidget *widget)
{
    if (auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
        return effect;
    if (widget->graphicsEffect())
        return nullptr;
    auto *effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    return effect;
}

void stopRunning(QWidget *widget)
{
    if (auto *running = widget->property(RunningProperty).value<QObject *>())
        delete running; // a stopped group leaves the widget where it was; the caller places it
    widget->setProperty(RunningProperty, QVariant());
}

void run(QWidget *widget, Transition::Edge edge, int durationMs, bool entering)
{
    // A transition still running started from the widget's real place.
    const QVariant stored = widget->property(HomeProperty);
    const QPoint home = Transition::isRunning(widget) && stored.isValid() ? stored.toPoint() : widget->pos();
    stopRunning(widget);
    widget->setProperty(HomeProperty, home);
    auto *group = new QParallelAnimationGroup(widget);
    if (edge != Transition::Edge::none) {
        auto *move = new QPropertyAnimation(widget, "pos", group);
        move->setDuration(durationMs);
        move->setEasingCurve(QEasingCurve::InOutQuad);
        move->setStartValue(entering ? offEdge(widget, edge, home) : home);
        move->setEndValue(entering ? home : offEdge(widget, edge, home));
        group->addAnimation(move);
    }
    if (QGraphicsOpacityEffect *effect = fadeEffect(widget)) {
        auto *fade = new QPropertyAnimation(effect, "opacity", group);
        fade->setDuration(durationMs);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        fade->setStartValue(entering ? 0.0 : 1.0);
        fade->setEndValue(entering ? 1.0 : 0.0);
        group->addAnimation(fade);
    }
    widget->setProperty(RunningProperty, QVariant::fromValue<QObject *>(group));
    QPointer<QWidget> target(widget);
    QObject::connect(group, &QAbstractAnimation::finished, widget, [target, group, entering] {
        if (!target)
            return;
        target->setProperty(RunningProperty, QVariant());
        if (!entering) {
            target->deleteLater(); // only pictures leave this way
            return;
        }
        if (qobject_cast<QGraphicsOpacityEffect *>(target->graphicsEffect()))
            target->setGraphicsEffect(nullptr); // nothing left to fade: draw directly again
        group->deleteLater();
    });
    if (entering)
        widget->move(offEdge(widget, edge, home));
    widget->show();
    group->start();
}

// A picture of the widget where it stands, over its parent, in its place.
QLabel *pictureOf(QWidget *widget)
{
    auto *picture = new QLabel(widget->parentWidget());
    picture->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture->setPixmap(widget->grab());
    picture->setGeometry(widget->geometry());
    picture->raise();
    return picture;
}

} // namespace

void Transition::enter(QWidget *widget, Edge edge, int durationMs)
{
    if (!widget)
        return;
    if (reduceMotion() || durationMs <= 0 || !widget->parentWidget()) {
        if (isRunning(widget)) {
            const QVariant stored = widget->property(HomeProperty);
            stopRunning(widget);
            if (stored.isValid())
                widget->move(stored.toPoint());
        }
        if (qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
            widget->setGraphicsEffect(nullptr);
        widget->show();
        return;
    }
    run(widget, edge, durationMs, true);
}

// The widget itself hides at once, so whoever reads its state sees it gone;
// a picture of it makes the way out.
void Transition::leave(QWidget *widget, Edge edge, int durationMs)
{
    if (!widget)
        return;
    const bool animate = widget->isVisible() && widget->parentWidget() && !reduceMotion() && durationMs > 0;
    QLabel *picture = animate ? pictureOf(widget) : nullptr;
    if (isRunning(widget)) {
        const QVariant stored = widget->property(HomeProperty);
        stopRunning(widget);
        if (stored.isValid())
            widget->move(stored.toPoint());
    }
    if (qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
        widget->setGraphicsEffect(nullptr);
    widget->hide();
    if (picture)
        run(picture, edge, durationMs, false);
}

void Transition::fadeOutPicture(QWidget *widget, int durationMs)
{
    if (!widget || !widget->isVisible() || !widget->parentWidget() || reduceMotion() || durationMs <= 0)
        return;
    run(pictureOf(widget), Edge::none, durationMs, false);
}

bool Transition::isRunning(const QWidget *widget)
{
    return widget && widget->property(RunningProperty).value<QObject *>() != nullptr;
}
