#pragma once

#include <QFuture>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class AnimationClock;
class QPainter;
class QSvgRenderer;
class ThemeStore;

// The welcome screen of an empty conversation: the logo with its slow glow,
// the product's title and tagline, a card cycling through console tips every
// three seconds with a blinking cursor behind the command, and a hint at the
// bottom. For reading only: nothing in it reacts to clicks. Each time it
// comes into view it starts again at the first tip. Under the desktop's
// reduce-motion setting (read at each event) the logo stays still, the card
// keeps its tip and the cursor stays lit.
class TerminalWallpaper : public QWidget
{
    Q_OBJECT

public:
    struct Tip
    {
        QString id;
        QString cmd;
        QString note;
    };

    static constexpr int BeatMs = 3000;
    static constexpr int GlowHalfPeriodMs = 1600;
    static constexpr int BlinkHalfPeriodMs = 600;
    static constexpr int TipChangeMs = 500;
    static constexpr auto Title = "VantleAgent";
    static constexpr auto Tagline = "a mobile-first AI coding agent";
    static constexpr auto Hint = "ask for something, or type a command";

    // `clock` drives the animations (a running clock of its own when none).
    explicit TerminalWallpaper(ThemeStore &theme, QWidget *parent = nullptr, AnimationClock *clock = nullptr);

    static const QList<Tip> &tips();

    int index() const { return m_index; }
    const Tip &tip() const { return tips()[m_index]; }
    // 0 (still) … 1 (full glow) now.
    double glowAmount() const;
    // 1 (lit) … 0 (dark) now.
    double cursorOpacity() const;
    // 0 … 1 through the exchange of cards after a tip change; 1 when settled.
    double tipChangeProgress() const;
    AnimationClock *clock() const { return m_clock; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void onTick();
    void paintLogo(QPainter &painter, const QRectF &box);
    void paintCard(QPainter &painter, const QRectF &box, const Tip &tip, double opacity, double shift);
    QFont monoFont(double pointScale, bool bold) const;
    static double wave(qint64 ms, int halfPeriod);

    ThemeStore &m_theme;
    AnimationClock *m_clock;
    QSvgRenderer *m_logo;
    // The logo drawn once on a worker at the start, for the device pixel
    // ratio of then; the renderer draws it when the ratio differs.
    QFuture<QImage> m_logoDrawing;
    QImage m_logoImage;
    int m_index = 0;
    int m_previous = 0;
    qint64 m_beatsDone = 0;
    qint64 m_changedAt = -TipChangeMs;
    bool m_glowing = false;
    bool m_blinking = false;
};
