/*
 * Draws a small face from the mood and makes it swell briefly after a double-click. The picture is
 * not cached: mood changes, theme changes and the poke timer call update(), and paintEvent works
 * out the geometry again. A poke is kept only as its time in m_pokedAtMs, from which both the
 * scale and the end of the timer follow.
 */
#include "mascots/AgentAvatar.h"

#include "core/Color.h"
#include "core/ThemeStore.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace {
constexpr double BounceSeconds = 0.45;
}

AgentAvatar::AgentAvatar(AgentFeeling::Mood mood, int baseSize, QWidget *parent)
    : QWidget(parent)
    , m_mood(mood)
    , m_baseSize(baseSize)
{
    setObjectName(QStringLiteral("agentAvatar"));
    setFixedSize(sizeHint());
    connect(&ThemeStore::shared(), &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void AgentAvatar::setMood(AgentFeeling::Mood mood)
{
    if (m_mood == mood)
        return;
    m_mood = mood;
    update();
}

QSize AgentAvatar::sizeHint() const
{
    // Leaves two pixels on each side for the outline, which is centred on the head's edge. At size
    // 28 it is 2 px wide, so 1 px lies outside the head.
    return {m_baseSize + 4, m_baseSize + 4};
}

void AgentAvatar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_pokeOnDoubleTap)
        return QWidget::mouseDoubleClickEvent(event);
    m_pokedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Each poke starts a timer of its own. A second poke during a bounce renews m_pokedAtMs, so
    // both timers run until the newer bounce ends.
    auto *ticker = new QTimer(this);
    ticker->setInterval(16);
    connect(ticker, &QTimer::timeout, this, [this, ticker] {
        // Requested before the end is checked, so the last tick still repaints the face at its
        // resting size.
        update();
        if (QDateTime::currentMSecsSinceEpoch() - m_pokedAtMs > BounceSeconds * 1000)
            ticker->deleteLater();
    });
    ticker->start();
}

void AgentAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Color::fromHex(ThemeStore::shared().palette().accent);

    double scale = 1.0;
    if (m_pokedAtMs >= 0) {
        // Half a sine wave: the scale is 1.0 at both ends and 1.1 after 0.225 s.
        const double elapsed = (QDateTime::currentMSecsSinceEpoch() - m_pokedAtMs) / 1000.0;
        if (elapsed < BounceSeconds)
            scale = 1.0 + 0.1 * qSin(M_PI * elapsed / BounceSeconds);
    }
    const double side = m_baseSize * scale;
    const QRectF head((width() - side) / 2, (height() - side) / 2, side, side);

    painter.setPen(QPen(accent, qMax(1.0, side / 14)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(head, side * 0.28, side * 0.28);

    // Eyes: closed lines when done, wide when asking, dots otherwise.
    const double eyeY = head.top() + side * 0.4;
    const double eyeDx = side * 0.2;
    const double eyeR = side * (m_mood == AgentFeeling::Mood::asking ? 0.09 : 0.07);
    painter.setBrush(accent);
    for (double x : {head.center().x() - eyeDx, head.center().x() + eyeDx}) {
        if (m_mood == AgentFeeling::Mood::done)
            painter.drawLine(QPointF(x - eyeR, eyeY), QPointF(x + eyeR, eyeY));
        else
            painter.drawEllipse(QPointF(x, eyeY), eyeR, eyeR);
    }

    // Mouth: a smile when done or working, flat when waiting, a frown when stuck.
    painter.setBrush(Qt::NoBrush);
    const double mouthY = head.top() + side * 0.68;
    const double mouthW = side * 0.36;
    QPainterPath mouth(QPointF(head.center().x() - mouthW / 2, mouthY));
    // Offset of the curve's control point. Since y grows downwards, a positive value makes a
    // smile. The curve reaches half the offset: at side 50, done gives 6 and the mouth dips 3 px.
    double bend = 0;
    switch (m_mood) {
    case AgentFeeling::Mood::done:
    case AgentFeeling::Mood::working:
        bend = side * 0.12;
        break;
    case AgentFeeling::Mood::stuck:
        bend = -side * 0.1;
        break;
    case AgentFeeling::Mood::asking:
    case AgentFeeling::Mood::speaking:
        bend = side * 0.06;
        break;
    default:
        bend = 0;
        break;
    }
    mouth.quadTo(QPointF(head.center().x(), mouthY + bend), QPointF(head.center().x() + mouthW / 2, mouthY));
    painter.drawPath(mouth);
}
