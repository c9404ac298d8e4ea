#include "chrome/Transition.h"

#include "chrome/FadingPicture.h"
#include "core/LaterPass.h"
#include "platform/ReduceMotion.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QParallelAnimationGroup>
#include <QPointer>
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

void drawDirectly(QWidget *widget)
{
    if (qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect()))
        widget->setGraphicsEffect(nullptr);
}

// Keeps the widget in its place, shown but undrawn, while its picture comes
// in: an opacity effect at zero neither draws nor renders anything.
void keepUndrawn(QWidget *widget)
{
    auto *effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
}

void stopRunning(QWidget *widget)
{
    if (auto *running = widget->property(RunningProperty).value<QObject *>())
        delete running; // a stopped group leaves the widget where it was; the caller places it
    widget->setProperty(RunningProperty, QVariant());
}

// The place a widget moving on its own had when its transition began.
QPoint homeOf(QWidget *widget)
{
    const QVariant stored = widget->property(HomeProperty);
    return Transition::isRunning(widget) && stored.isValid() ? stored.toPoint() : widget->pos();
}

void addAnimation(QParallelAnimationGroup *group, QObject *target, const QByteArray &property, const QVariant &from,
                  const QVariant &to, int durationMs)
{
    auto *animation = new QPropertyAnimation(target, property, group);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(from);
    animation->setEndValue(to);
    group->addAnimation(animation);
}

// Adds to `group` the move of `moving` between `home` and `edge` (and the fade
// of `picture`, when there is one); an entering widget starts off its edge.
// A picture moves by its place, which is its position unless it stands on a
// backdrop.
void addMoveAndFade(QParallelAnimationGroup *group, QWidget *moving, FadingPicture *picture, Transition::Edge edge,
                    QPoint home, int durationMs, bool entering)
{
    if (edge != Transition::Edge::none) {
        const QPoint away = offEdge(moving, edge, home);
        const QByteArray property = moving == picture ? "place" : "pos";
        addAnimation(group, moving, property, entering ? away : home, entering ? home : away, durationMs);
        if (entering)
            moving->setProperty(property, away);
    }
    if (picture)
        addAnimation(group, picture, "opacity", entering ? 0.0 : 1.0, entering ? 1.0 : 0.0, durationMs);
}

// The same, as a new group that is the running transition of `owner`.
QParallelAnimationGroup *animate(QWidget *owner, QWidget *moving, FadingPicture *picture, Transition::Edge edge,
                                 QPoint home, int durationMs, bool entering)
{
    auto *group = new QParallelAnimationGroup(owner);
    addMoveAndFade(group, moving, picture, edge, home, durationMs, entering);
    owner->setProperty(RunningProperty, QVariant::fromValue<QObject *>(group));
    return group;
}

// How many turns a leaving picture waits at most for the work the window put
// off before it takes its backdrop.
constexpr int SettlingTurns = 8;

// Draws the backdrop of `picture` a part a turn, then starts `group`: drawing
// what lies beneath costs as much as the picture, or more.
void startOverBackdrop(LaterPass &later, QPointer<FadingPicture> picture, QParallelAnimationGroup *group,
                       QObject *context)
{
    later.add(context, [&later, picture, group, context] {
        // The picture goes with its parent, which may have gone meanwhile.
        if (!picture)
            return;
        if (picture->drawBackdropPart())
            group->start();
        else
            startOverBackdrop(later, picture, group, context);
    });
}

// Takes the backdrop of a leaving picture and starts its way out. It waits
// for the work the window has put off (the end of a run sets its last rows
// and state a few turns later), so that the backdrop shows what the widget
// leaves behind, not what will change under it on the way.
void runOutOverBackdrop(LaterPass &later, FadingPicture *picture, QParallelAnimationGroup *group, int turnsLeft)
{
    later.add(picture, [&later, picture, group, turnsLeft] {
        if (turnsLeft > 0 && !later.isEmpty())
            runOutOverBackdrop(later, picture, group, turnsLeft - 1);
        else
            startOverBackdrop(later, picture, group, picture);
    });
}

// The way out of a picture that goes away, not started yet: it moves out,
// fades and deletes itself.
QParallelAnimationGroup *wayOut(FadingPicture *picture, Transition::Edge edge, int durationMs)
{
    QParallelAnimationGroup *group = animate(picture, picture, picture, edge, picture->place(), durationMs, false);
    QObject::connect(group, &QAbstractAnimation::finished, picture, &QObject::deleteLater);
    return group;
}

// A picture of a widget that covers its parent stands in the widget's place
// among its siblings, under whatever lies above the widget, so that its
// backdrop holds just what the widget covers.
bool standInPlace(FadingPicture *picture, QWidget *widget)
{
    if (!FadingPicture::coversParent(widget))
        return false;
    picture->stackUnder(widget);
    return true;
}

// A widget with an effect of its own (a shadow) cannot be kept undrawn: it
// moves in itself, without a fade.
void moveIn(QWidget *widget, Transition::Edge edge, int durationMs)
{
    const QPoint home = homeOf(widget);
    stopRunning(widget);
    widget->setProperty(HomeProperty, home);
    widget->show();
    QParallelAnimationGroup *group = animate(widget, widget, nullptr, edge, home, durationMs, true);
    QPointer<QWidget> target(widget);
    QObject::connect(group, &QAbstractAnimation::finished, widget, [target, group] {
        if (target)
            target->setProperty(RunningProperty, QVariant());
        group->deleteLater();
    });
    group->start();
}

// Takes the picture and starts the fade of a widget that waits undrawn.
void startFadeIn(LaterPass &later, QWidget *widget, QParallelAnimationGroup *group, Transition::Edge edge,
                 int durationMs)
{
    if (!widget->parentWidget() || !widget->isVisible()) {
        // Taken out of its parent or hidden meanwhile: nothing left to show coming in.
        widget->setProperty(RunningProperty, QVariant());
        drawDirectly(widget);
        group->deleteLater();
        return;
    }
    if (QLayout *layout = widget->parentWidget()->layout())
        layout->activate(); // the picture shows the widget where the layout puts it
    drawDirectly(widget);
    FadingPicture *picture = FadingPicture::of(widget, 0.0);
    keepUndrawn(widget);
    const bool overBackdrop = standInPlace(picture, widget);
    addMoveAndFade(group, picture, picture, edge, widget->pos(), durationMs, true);
    // A transition stopped early takes its picture with it.
    QObject::connect(group, &QObject::destroyed, picture, [picture] { delete picture; });
    QPointer<QWidget> target(widget);
    QPointer<FadingPicture> shown(picture); // goes with its parent, which may not be the widget's any more
    QObject::connect(group, &QAbstractAnimation::finished, widget, [target, group, shown] {
        if (target) {
            target->setProperty(RunningProperty, QVariant());
            drawDirectly(target);
        }
        delete shown.data();
        group->deleteLater();
    });
    if (!overBackdrop) {
        group->start();
        return;
    }
    // The backdrop in turns of its own, as the picture had.
    startOverBackdrop(later, picture, group, group);
}

// The widget stands in its place from the start, undrawn, while a picture of
// it moves in and fades up; then it is drawn again and the picture goes. The
// picture is taken in a later turn of the event loop, one picture a turn, so
// that drawing it adds neither to the work of whatever showed the widget nor
// to the repaint that follows, nor to another widget's picture.
void fadeIn(LaterPass &later, QWidget *widget, Transition::Edge edge, int durationMs)
{
    if (Transition::isRunning(widget))
        widget->move(homeOf(widget));
    stopRunning(widget);
    keepUndrawn(widget);
    widget->show();
    auto *group = new QParallelAnimationGroup(widget);
    widget->setProperty(RunningProperty, QVariant::fromValue<QObject *>(group));
    later.add(group,
              [&later, widget, group, edge, durationMs] { startFadeIn(later, widget, group, edge, durationMs); });
}

} // namespace

void Transition::enter(LaterPass &later, QWidget *widget, Edge edge, int durationMs)
{
    if (!widget)
        return;
    if (reduceMotion() || durationMs <= 0 || !widget->parentWidget()) {
        if (isRunning(widget)) {
            const QPoint home = homeOf(widget);
            stopRunning(widget);
            widget->move(home);
        }
        drawDirectly(widget);
        widget->show();
        return;
    }
    const bool hasOwnEffect = widget->graphicsEffect() && !qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (hasOwnEffect)
        moveIn(widget, edge, durationMs);
    else
        fadeIn(later, widget, edge, durationMs);
}

// The widget itself hides at once, so whoever reads its state sees it gone;
// a picture of it makes the way out.
void Transition::leave(LaterPass &later, QWidget *widget, Edge edge, int durationMs)
{
    if (!widget)
        return;
    const bool animate = widget->isVisible() && widget->parentWidget() && !reduceMotion() && durationMs > 0;
    if (isRunning(widget)) {
        const QPoint home = homeOf(widget);
        stopRunning(widget);
        widget->move(home);
    }
    drawDirectly(widget);
    FadingPicture *picture = animate ? FadingPicture::of(widget) : nullptr;
    const bool overBackdrop = picture && standInPlace(picture, widget);
    widget->hide();
    if (!picture)
        return;
    // One that fades over a backdrop stands where it is until it has the backdrop.
    QParallelAnimationGroup *group = wayOut(picture, edge, durationMs);
    if (overBackdrop)
        runOutOverBackdrop(later, picture, group, SettlingTurns);
    else
        group->start();
}

void Transition::fadeOutPicture(QWidget *widget, int durationMs)
{
    if (!widget || !widget->isVisible() || !widget->parentWidget() || reduceMotion() || durationMs <= 0)
        return;
    wayOut(FadingPicture::of(widget), Edge::none, durationMs)->start();
}

void Transition::prepare(LaterPass &later, QWidget *widget)
{
    if (!widget || reduceMotion() || widget->size().isEmpty())
        return;
    // Each step in a pass of its own; a widget shown meanwhile has begun its
    // transition, ready or not.
    for (void (*step)(QWidget *) :
         {&FadingPicture::prepareLayout, &FadingPicture::preparePicture, &FadingPicture::prepareBackdrop}) {
        later.add(widget, [widget, step] {
            if (!widget->isVisible())
                step(widget);
        });
    }
}

bool Transition::isRunning(const QWidget *widget)
{
    return widget && widget->property(RunningProperty).value<QObject *>() != nullptr;
}
