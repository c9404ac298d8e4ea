/*
 * Draws the agent's mascot from state gathered afresh for every frame. Timer ticks, theme changes,
 * pokes and voice changes merely ask for a repaint; paintEvent then reads the clock, frameAt
 * collects mood, size, style, voice and poke into one input, and avatarFrame turns it into the
 * frame that is painted. The timer runs from show to hide. A double click only pokes the shared
 * AgentPoke, whose change signal repaints each avatar linked to it.
 */
#include "mascots-screen/AgentAvatar.h"

#include "conversation-model/AgentPoke.h"
#include "core/AssignIfChanged.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "mascots/MascotVoice.h"
#include "mascots/AvatarMascotPainter.h"
#include "platform/ReduceMotion.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
AgentAvatar::Now &avatarTestNow()
{
    static AgentAvatar::Now now;
    return now;
}
} // namespace

// m_now must stay declared before m_start: members initialise in declaration order, and now()
// reads m_now to set the start. A NaN, infinite or negative base size becomes 0, which keeps NaN
// and infinity out of sizeHint's conversion to int.
AgentAvatar::AgentAvatar(AgentFeeling::Mood mood, double baseSize, MascotLinks links, ThemeStore &theme,
                         QWidget *parent)
    : QWidget(parent)
    , m_mood(mood)
    , m_links(links)
    , m_baseSize(std::isfinite(baseSize) ? std::max(0.0, baseSize) : 0.0)
    , m_now(avatarTestNow())
    , m_start(now())
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("agentAvatar"));
    setFixedSize(sizeHint());
    m_timer->setInterval(int(AvatarTiming::FrameSeconds * 1000));
    connect(m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(&theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
    connect(&m_links.poke, &AgentPoke::atChanged, this, qOverload<>(&QWidget::update));
    connect(&m_links.voice, &MascotVoice::changed, this, qOverload<>(&QWidget::update));
}

void AgentAvatar::setNowForTesting(Now now)
{
    avatarTestNow() = std::move(now);
}

QDateTime AgentAvatar::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void AgentAvatar::setMood(AgentFeeling::Mood mood)
{
    if (!assignIfChanged(m_mood, mood))
        return;
    update();
}

void AgentAvatar::setRoomy(bool roomy)
{
    if (!assignIfChanged(m_roomy, roomy))
        return;
    // The fixed size was set from the old factor, so it has to be worked out again.
    setFixedSize(sizeHint());
    update();
}

QSize AgentAvatar::sizeHint() const
{
    // Room around the square for the bounce (10 % larger at its height).
    const double side = (m_roomy ? AvatarTiming::RoomyFactor : 1.0) * m_baseSize;
    // A side of 64 gives 70.4, rounded up to 71, plus 2 spare pixels: 73.
    const int edge = int(std::ceil(side * 1.1)) + 2;
    return {edge, edge};
}

AvatarFrame AgentAvatar::frame() const
{
    return frameAt(now());
}

AvatarFrame AgentAvatar::frameAt(const QDateTime &now) const
{
    const AgentPoke &poke = m_links.poke;
    const MascotVoice &voice = m_links.voice;
    AvatarInputs in = AvatarInputs::at(now, m_start, poke.at());
    in.mood = m_mood;
    in.baseSize = m_baseSize;
    in.roomy = m_roomy;
    in.style = m_links.settings.avatarStyle();
    in.voiceSpeaking = voice.isSpeaking();
    in.voiceMouthOpen = voice.mouthOpen();
    in.pokeBeat = poke.beat();
    return avatarFrame(in);
}

bool AgentAvatar::isAnimating() const
{
    return m_timer->isActive();
}

void AgentAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

// A hidden avatar costs nothing: its clock stops until it is shown again.
void AgentAvatar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

void AgentAvatar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_pokeOnDoubleTap)
        return QWidget::mouseDoubleClickEvent(event);
    event->accept();
    m_links.poke.poke();
}

void AgentAvatar::paintEvent(QPaintEvent *)
{
    // Read once, so that the frame and the time handed to the painter belong to the same instant.
    const QDateTime moment = now();
    const AvatarFrame current = frameAt(moment);
    const double side = current.size * current.scale;
    const QRectF box((width() - side) / 2, (height() - side) / 2, side, side);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only sinceReference is used here, so the moment also fills in for start and poke.
    paintAvatarMascot(painter, box, current, m_links.settings.avatarStyle(),
                      AvatarInputs::at(moment, moment, moment).sinceReference, reduceMotion());
}
