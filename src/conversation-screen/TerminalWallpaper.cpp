/*
 * Paints the whole welcome screen by hand in one paint pass, driven by a clock that runs only
 * while the widget is shown. Showing it resets the tip state and starts the clock; each tick
 * advances the tip for the beats that have passed and asks for a repaint. Glow, cursor and card
 * exchange keep no frame state: they are computed from the clock's elapsed time whenever they are
 * needed. The logo is drawn once on a worker thread, and painting picks the image up when it is
 * ready, using the SVG renderer until then.
 */
#include "conversation-screen/TerminalWallpaper.h"

#include "chrome/SymbolIcons.h"
#include "conversation-screen/AnimationClock.h"
#include "platform/ReduceMotion.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QEasingCurve>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSvgRenderer>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

QColor paletteColour(const QString &hex, double opacity = 1.0)
{
    return Color::withOpacity(Color::fromHex(hex), opacity);
}

constexpr double LogoSize = 104;
constexpr double LogoRadius = 24;
constexpr double StackSpacing = 18;
constexpr double CardMaxWidth = 320;
constexpr double SideMargin = 24;
// The logo grows by up to 3 % as it glows.
constexpr double LogoMaxScale = 1.03;

// The logo as big as it is drawn at most, in device pixels.
QImage drawLogo(const QString &path, qreal devicePixelRatio)
{
    // Rounded up so that the largest glow size still has a pixel for each device pixel: at a ratio
    // of 2 this is 104 * 1.03 * 2 = 214.24, so 215.
    const int side = int(std::ceil(LogoSize * LogoMaxScale * devicePixelRatio));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // This runs on a worker, so it uses a renderer of its own instead of the widget's, and a
    // QImage, which may be painted outside the GUI thread.
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    // Set only after drawing. With the ratio already on the image, the painter would count in
    // logical units and the square of `side` units would run past the edges.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

TerminalWallpaper::TerminalWallpaper(ThemeStore &theme, QWidget *parent, AnimationClock *clock)
    : QWidget(parent)
    , m_theme(theme)
    , m_clock(clock ? clock : new AnimationClock(this))
    , m_logo(new QSvgRenderer(SymbolIcons::appLogoPath(), this))
{
    setObjectName(QStringLiteral("terminalWallpaper"));
    setAttribute(Qt::WA_TransparentForMouseEvents); // tips are for reading, not clicking
    // Parsing and drawing the logo took a good part of the window's first frame.
    m_logoDrawing = QtConcurrent::run(drawLogo, SymbolIcons::appLogoPath(), devicePixelRatioF());
    connect(m_clock, &AnimationClock::ticked, this, &TerminalWallpaper::onTick);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
}

const QList<TerminalWallpaper::Tip> &TerminalWallpaper::tips()
{
    // Built once, on the first call. The list order is the order of display, and the ids run from
    // tip-0 to tip-8.
    static const QList<Tip> all = [] {
        const std::pair<const char *, const char *> rows[] = {
            {"help", "Browse every command"},
            {"agent build a todo app", "Let the AI write the code"},
            {"/skills", "Your skills"},
            {"/mcp", "Connected tool servers"},
            {"remote", "Build & test on your laptop"},
            {"ui new login", "Design native screens"},
            {"db list", "Query your databases"},
            {"/cost", "Token usage & spend"},
            {"clear", "Return to this screen"},
        };
        QList<Tip> list;
        for (const auto &[cmd, note] : rows)
            list.append(
                Tip{QStringLiteral("tip-%1").arg(list.size()), QString::fromUtf8(cmd), QString::fromUtf8(note)});
        return list;
    }();
    return all;
}

void TerminalWallpaper::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every appearance starts again: first tip, no glow yet, a lit cursor.
    m_index = 0;
    m_previous = 0;
    m_beatsDone = 0;
    // One full change in the past, so tipChangeProgress() gives 1 at elapsed time 0 and the first
    // tip stands settled instead of sliding in.
    m_changedAt = -TipChangeMs;
    // Glow and blinking take the setting as it is now and keep it until the next show; only the
    // tip change reads it again, at each beat.
    const bool still = reduceMotion();
    m_glowing = !still;
    m_blinking = !still;
    m_clock->start();
    update();
}

void TerminalWallpaper::hideEvent(QHideEvent *event)
{
    m_clock->stop();
    QWidget::hideEvent(event);
}

void TerminalWallpaper::onTick()
{
    const qint64 now = m_clock->elapsedMs();
    const qint64 beats = now / BeatMs;
    // Catches up when ticks come late. With 1 beat done and 9100 ms elapsed, three beats are due,
    // so the loop runs twice and the tip moves on by two.
    while (m_beatsDone < beats) {
        ++m_beatsDone;
        // The beat still counts as done. Otherwise, turning motion back on would run through all
        // the tips held back meanwhile.
        if (reduceMotion())
            continue; // read at each beat: the card keeps its tip meanwhile
        m_previous = m_index;
        m_index = (m_index + 1) % tips().size();
        // Dated to the beat itself, not to this tick, so late ticks add no drift: a tick at 9100
        // ms finds the change begun at 9000 already 100 ms along.
        m_changedAt = m_beatsDone * BeatMs;
    }
    update();
}

double TerminalWallpaper::wave(qint64 ms, int halfPeriod)
{
    // Ease in and out to the far end, then back: forever, reversing each time.
    const qint64 cycle = ms % (2 * halfPeriod);
    // With a half period of 600, 1950 ms is 750 into its cycle, on the way back: (1200 - 750) /
    // 600 = 0.75, eased to 0.875.
    const double linear = cycle < halfPeriod ? double(cycle) / halfPeriod : double(2 * halfPeriod - cycle) / halfPeriod;
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(linear);
}

double TerminalWallpaper::glowAmount() const
{
    return m_glowing ? wave(m_clock->elapsedMs(), GlowHalfPeriodMs) : 0.0;
}

double TerminalWallpaper::cursorOpacity() const
{
    // The wave starts at 0, so the cursor starts fully lit and is darkest after one half period.
    return m_blinking ? 1.0 - wave(m_clock->elapsedMs(), BlinkHalfPeriodMs) : 1.0;
}

double TerminalWallpaper::tipChangeProgress() const
{
    // The clamp holds the value at 1 once the change is over, which paintEvent takes as settled.
    // 125 ms into a change the linear part is 0.25, eased to 0.125.
    const double linear = std::clamp(double(m_clock->elapsedMs() - m_changedAt) / TipChangeMs, 0.0, 1.0);
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(linear);
}

QFont TerminalWallpaper::monoFont(double pointScale, bool bold) const
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The family is the system's fixed font, but the size comes from the theme's base font, so the
    // screen grows and shrinks with the theme's text size.
    font.setPointSizeF(m_theme.font(1.0).pointSizeF() * pointScale);
    font.setBold(bold);
    return font;
}

void TerminalWallpaper::paintEvent(QPaintEvent *)
{
    const Palette palette = m_theme.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QPointF centre = rect().center();
    // The tint stays even for the first 40 pixels, then blends into the background at 520; beyond
    // that the gradient repeats its last colour, so large windows show no edge. Its centre is
    // mostly transparent, hence the plain background fill beneath it.
    QRadialGradient ground(centre, 520);
    ground.setColorAt(0, paletteColour(palette.accent, 0.10));
    ground.setColorAt(40.0 / 520.0, paletteColour(palette.accent, 0.10));
    ground.setColorAt(1, paletteColour(palette.background));
    painter.fillRect(rect(), paletteColour(palette.background));
    painter.fillRect(rect(), ground);

    const QFont titleFont = monoFont(1.45, true);
    const QFont taglineFont = monoFont(0.85, false);
    const QFont cmdFont = monoFont(1.05, true);
    const QFont noteFont = monoFont(0.9, false);
    const QFont hintFont = monoFont(0.78, false);
    const double titleHeight = QFontMetricsF(titleFont).height();
    const double taglineHeight = QFontMetricsF(taglineFont).height();
    // Must match the layout in paintCard: padding, a command line at least as tall as the 16 pixel
    // cursor, a gap, the note, padding. With a command height of 20 and a note height of 17 this
    // gives 73.
    const double cardHeight
        = 14 + std::max(16.0, QFontMetricsF(cmdFont).height()) + 8 + QFontMetricsF(noteFont).height() + 14;
    const double hintHeight = QFontMetricsF(hintFont).height();
    // The sum of the steps `y` takes below, plus the card. A spacing changed in one place must
    // change in the other, or the block is no longer centred.
    const double middle = LogoSize + StackSpacing + titleHeight + 4 + taglineHeight + StackSpacing + 6 + cardHeight;
    const double hintTop = height() - 12 - hintHeight;
    // Centres the block in the room above the hint: with hintTop 673 and a middle of 300, (673 -
    // 18 - 300) / 2 = 177.5. In a short window the logo stays at the top edge and the block runs
    // on downwards towards the hint.
    double y = std::max(0.0, (hintTop - StackSpacing - middle) / 2);

    paintLogo(painter, QRectF(centre.x() - LogoSize / 2, y, LogoSize, LogoSize));
    y += LogoSize + StackSpacing;

    const double contentWidth = std::max(0.0, width() - 2 * SideMargin);
    painter.setFont(titleFont);
    painter.setPen(paletteColour(palette.plain));
    painter.drawText(QRectF(SideMargin, y, contentWidth, titleHeight), Qt::AlignCenter, QString::fromLatin1(Title));
    y += titleHeight + 4;
    painter.setFont(taglineFont);
    painter.setPen(paletteColour(palette.plain, 0.65));
    painter.drawText(QRectF(SideMargin, y, contentWidth, taglineHeight), Qt::AlignCenter, QString::fromLatin1(Tagline));
    y += taglineHeight + StackSpacing + 6;

    const double cardWidth = std::min(CardMaxWidth, contentWidth);
    const QRectF card(centre.x() - cardWidth / 2, y, cardWidth, cardHeight);
    const double progress = tipChangeProgress();
    // The opacities of the two cards add up to 1. At progress 0.25 and a card height of 100, the
    // old card is at 0.75 and 15 pixels up, the new one at 0.25 and 45 pixels below its place.
    if (progress < 1.0) {
        // The old card leaves upwards and fades while the new one rises from below.
        paintCard(painter, card, tips()[m_previous], 1.0 - progress, -progress * cardHeight * 0.6);
        paintCard(painter, card, tip(), progress, (1.0 - progress) * cardHeight * 0.6);
    } else {
        paintCard(painter, card, tip(), 1.0, 0);
    }

    painter.setFont(hintFont);
    painter.setPen(paletteColour(palette.plain, 0.5));
    painter.drawText(QRectF(SideMargin, hintTop, contentWidth, hintHeight), Qt::AlignCenter, QString::fromLatin1(Hint));
}

void TerminalWallpaper::paintLogo(QPainter &painter, const QRectF &box)
{
    const Palette palette = m_theme.palette();
    const double glow = glowAmount();
    // The 0.03 has to agree with LogoMaxScale; a larger growth here would stretch the prepared
    // image beyond its pixels.
    const double scale = 1.0 + 0.03 * glow;
    const double shadowOpacity = 0.15 + (0.55 - 0.15) * glow;
    const double shadowRadius = 10 + (26 - 10) * glow;
    painter.save();
    // Moving the origin to the box's centre and back makes the logo, shadow and outline grow
    // around that centre instead of the widget's corner.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());
    // A soft shadow in the accent colour without offset: rings fading outwards.
    const int rings = int(shadowRadius);
    // The rings are filled shapes lying on top of each other, so their colour builds up towards
    // the logo. With 10 rings, fade runs from about 0.09 at the outermost to 0.91 at the
    // innermost, and it is squared for a softer edge.
    for (int i = rings; i >= 1; --i) {
        const double fade = 1.0 - double(i) / (rings + 1);
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(-i, -i, i, i), LogoRadius + i, LogoRadius + i);
        painter.fillPath(ring, paletteColour(palette.accent, shadowOpacity * fade * fade * 0.18));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, LogoRadius, LogoRadius);
    painter.setClipPath(shape);
    // Never waits for the worker. Clearing the future after taking the result makes it invalid, so
    // this happens once.
    if (m_logoImage.isNull() && m_logoDrawing.isValid() && m_logoDrawing.isFinished()) {
        m_logoImage = m_logoDrawing.result();
        m_logoDrawing = {};
    }
    // After a move to a screen with another pixel ratio the image no longer fits its pixels, so
    // the renderer draws the logo afresh on each paint.
    if (!m_logoImage.isNull() && m_logoImage.devicePixelRatio() == painter.device()->devicePixelRatioF()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, m_logoImage);
    } else {
        m_logo->render(&painter, box);
    }
    // The clip rounds the logo's corners, but it would also cut off the outer half of the outline,
    // which is centred on the same path.
    painter.setClipping(false);
    painter.setPen(QPen(paletteColour(palette.accent, 0.25), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void TerminalWallpaper::paintCard(QPainter &painter, const QRectF &box, const Tip &tip, double opacity, double shift)
{
    const Palette palette = m_theme.palette();
    // Opacity and shift apply to everything up to the restore, so the second card of an exchange
    // and the hint start from an unchanged painter.
    painter.save();
    painter.setOpacity(opacity);
    painter.translate(0, shift);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);
    painter.fillPath(shape, paletteColour(palette.surface));
    painter.setPen(QPen(paletteColour(palette.accent, 0.20), 1));
    painter.drawPath(shape);

    const QFont cmdFont = monoFont(1.05, true);
    const QFontMetricsF cmdMetrics(cmdFont);
    const double lineHeight = std::max(16.0, cmdMetrics.height());
    const QString dollar = QStringLiteral("$");
    // Prompt, gap, command, gap and cursor are centred as one row. With a prompt 10 wide and a
    // command 90 wide the row is 120: it starts 60 left of the centre, the command at 16 and the
    // cursor at 112.
    const double rowWidth = cmdMetrics.horizontalAdvance(dollar) + 6 + cmdMetrics.horizontalAdvance(tip.cmd) + 6 + 8;
    double x = box.center().x() - rowWidth / 2;
    const double top = box.top() + 14;
    painter.setFont(cmdFont);
    painter.setPen(paletteColour(palette.accent, 0.70));
    painter.drawText(QRectF(x, top, box.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, dollar);
    x += cmdMetrics.horizontalAdvance(dollar) + 6;
    painter.setPen(paletteColour(palette.accent));
    painter.drawText(QRectF(x, top, box.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, tip.cmd);
    x += cmdMetrics.horizontalAdvance(tip.cmd) + 6;
    // Centred on the command line: a line height of 20 leaves 2 pixels above and below. The card's
    // own opacity multiplies the blink, so the cursor fades along with its card.
    painter.fillRect(QRectF(x, top + (lineHeight - 16) / 2, 8, 16), paletteColour(palette.accent, cursorOpacity()));

    const QFont noteFont = monoFont(0.9, false);
    painter.setFont(noteFont);
    painter.setPen(paletteColour(palette.plain, 0.80));
    painter.drawText(QRectF(box.left() + 18, top + lineHeight + 8, box.width() - 36, QFontMetricsF(noteFont).height()),
                     Qt::AlignCenter, tip.note);
    painter.restore();
}
