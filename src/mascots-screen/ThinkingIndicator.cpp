/*
 * Shows a running request as a card whose changing contents all follow from one elapsed time.
 * Static functions map seconds to a spinner frame, a word, a seconds text and a mood, and tick
 * reads m_clock and hands their results to the widgets. The timer is started in showEvent and
 * stopped in hideEvent; the constructor and showEvent also call tick directly, so the card is
 * current before the first timeout. Fonts and colours are kept apart in restyle, which follows the
 * theme.
 */
#include "mascots-screen/ThinkingIndicator.h"

#include "chrome/CssRgba.h"
#include "mascots-screen/AgentAvatar.h"
#include "mascots-screen/CountUpText.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor accentAt(const ThemeStore &theme, double opacity)
{
    return Color::withOpacity(Color::fromHex(theme.palette().accent), opacity);
}

QString colourCss(const QColor &colour)
{
    return QStringLiteral("color: %1;").arg(cssRgba(colour));
}

} // namespace

const QStringList &ThinkingIndicator::words()
{
    static const QStringList list = {
        QStringLiteral("Thinking"),     QStringLiteral("Pondering"),    QStringLiteral("Cogitating"),
        QStringLiteral("Noodling"),     QStringLiteral("Percolating"),  QStringLiteral("Ruminating"),
        QStringLiteral("Conjuring"),    QStringLiteral("Synthesizing"), QStringLiteral("Tinkering"),
        QStringLiteral("Brewing"),      QStringLiteral("Marinating"),   QStringLiteral("Computing"),
        QStringLiteral("Deliberating"), QStringLiteral("Finagling"),    QStringLiteral("Wrangling"),
        QStringLiteral("Scheming"),     QStringLiteral("Crafting"),     QStringLiteral("Assembling"),
        QStringLiteral("Distilling"),   QStringLiteral("Concocting"),
    };
    return list;
}

const QStringList &ThinkingIndicator::spinnerFrames()
{
    static const QStringList frames = {
        QStringLiteral("⠋"), QStringLiteral("⠙"), QStringLiteral("⠹"), QStringLiteral("⠸"), QStringLiteral("⠼"),
        QStringLiteral("⠴"), QStringLiteral("⠦"), QStringLiteral("⠧"), QStringLiteral("⠇"), QStringLiteral("⠏"),
    };
    return frames;
}

QString ThinkingIndicator::spinnerAt(double t)
{
    // A hair of tolerance so that 0.8 s is frame 10, not 9.999…
    const auto frame = qint64(std::floor(t / FrameSeconds + 1e-9));
    // The ten frames make one turn in 0.8 s: t = 0.9 gives 0.9 / 0.08 = 11.25, so frame 11 and
    // index 1. A negative t could give a negative index.
    return spinnerFrames().at(int(frame % spinnerFrames().size()));
}

// The seed shifts the starting point in the list and time moves on from there, wrapping at the
// end. With seed 19 and t = 7 the step is 2, and 21 % 20 = 1 gives "Pondering".
QString ThinkingIndicator::wordAt(double t, int seed)
{
    const auto step = qint64(std::floor(t / WordSeconds + 1e-9));
    return words().at(int((step + seed) % words().size()));
}

QString ThinkingIndicator::secondsTextAt(double t)
{
    return QStringLiteral("(%1s)").arg(qint64(std::floor(t)));
}

AgentFeeling::Mood ThinkingIndicator::avatarMoodAt(AgentFeeling::Mood mood, double t)
{
    // Only a thinking mood turns into longHaul, and only after the limit: at exactly 90 s it is
    // still thinking.
    if (mood == AgentFeeling::Mood::thinking && t > LongHaulSeconds)
        return AgentFeeling::Mood::longHaul;
    return mood;
}

// A given seed makes the order of words repeatable. Without one, a random number from 0 to 19 can
// start the card at any of the twenty words, so the bound must follow the length of the list.
ThinkingIndicator::ThinkingIndicator(AgentFeeling::Mood mood, std::optional<AgentFeeling> feeling, MascotLinks links,
                                     ThemeStore &theme, QWidget *parent, std::optional<int> seed)
    : BusyCard(theme, parent)
    , m_seed(seed.value_or(int(QRandomGenerator::global()->bounded(20))))
    , m_mood(mood)
{
    setObjectName(QStringLiteral("thinkingIndicator"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(26, 20, 26, 20);
    layout->setSpacing(10);
    // The card fits its content: a longer word or number makes it wider.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_avatar = new AgentAvatar(mood, 52, links, theme, this);
    m_avatar->setFeeling(feeling);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);

    m_spinner = new QLabel(this);
    m_word = new QLabel(this);
    for (QLabel *label : {m_spinner, m_word}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }
    m_seconds = new CountUpText(this);
    m_seconds->setObjectName(QStringLiteral("thinkingSeconds"));
    layout->addWidget(m_seconds, 0, Qt::AlignHCenter);

    connect(&m_theme, &ThemeStore::appearanceChanged, this, &ThinkingIndicator::restyle);
    restyle();
    m_timer = new QTimer(this);
    m_timer->setInterval(int(FrameSeconds * 1000));
    connect(m_timer, &QTimer::timeout, this, &ThinkingIndicator::tick);
    // Fills the labels before the card is shown, so that its content-driven size is already right.
    // The timer stays idle until showEvent.
    tick();
}

void ThinkingIndicator::restyle()
{
    const ThemeStore &theme = m_theme;
    // A monospace font gives the spinner frames one width, so the card does not change size with
    // each frame. Its pixel size is fixed and does not follow the theme.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(15);
    m_spinner->setFont(mono);
    m_spinner->setStyleSheet(colourCss(accentAt(theme, 0.65)));
    m_word->setFont(theme.font(1.2));
    m_word->setStyleSheet(colourCss(accentAt(theme, 1.0)));
    m_seconds->setFont(theme.font(0.9));
    m_seconds->setColor(accentAt(theme, 0.5));
}

void ThinkingIndicator::showEvent(QShowEvent *event)
{
    BusyCard::showEvent(event);
    tick(); // catch up with the time spent hidden
    m_timer->start();
}

void ThinkingIndicator::hideEvent(QHideEvent *event)
{
    // Stops the redrawing only; nothing here pauses m_clock, so the seconds shown later include
    // the hidden time.
    m_timer->stop();
    BusyCard::hideEvent(event);
}

void ThinkingIndicator::tick()
{
    const double t = m_clock.elapsed();
    m_spinner->setText(spinnerAt(t));
    m_word->setText(wordAt(t, m_seed) + QStringLiteral("…"));
    m_avatar->setMood(avatarMoodAt(m_mood, t));
    const auto seconds = qint64(std::floor(t));
    // The timer ticks about twelve times a second, but the text and the signal change only with
    // the whole second. The initial -1 lets the first tick, in the constructor, write the text
    // too. After a hidden spell the number may jump, for example from 5 to 12, with a single
    // signal.
    if (seconds != m_shownSeconds) {
        m_shownSeconds = seconds;
        m_seconds->setText(secondsTextAt(t));
        emit secondsChanged(seconds);
    }
}

void ThinkingIndicator::setMood(AgentFeeling::Mood mood, std::optional<AgentFeeling> feeling)
{
    // m_mood keeps the requested mood and the avatar gets the one after the time rule: asking for
    // thinking at 100 s shows longHaul at once.
    m_mood = mood;
    m_avatar->setFeeling(std::move(feeling));
    m_avatar->setMood(avatarMoodAt(m_mood, m_clock.elapsed()));
}

QString ThinkingIndicator::shownWord() const
{
    return m_word->text();
}
QString ThinkingIndicator::shownSpinner() const
{
    return m_spinner->text();
}
QString ThinkingIndicator::shownSeconds() const
{
    return m_seconds->text();
}
AgentFeeling::Mood ThinkingIndicator::shownMood() const
{
    return m_avatar->mood();
}
