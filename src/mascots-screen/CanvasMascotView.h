#pragma once

#include "mascots/CanvasMascot.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QTimer;

// One canvas mascot, as large as fits at 320 : 380. While visible and
// animating (and motion is not reduced) it redraws at most 30 times a
// second from the absolute time; otherwise it holds the rest pose and no
// timer runs.
class CanvasMascotView : public QWidget
{
    Q_OBJECT

public:
    using Now = std::function<QDateTime()>;

    CanvasMascotView(CanvasMascotKind kind, const CanvasMascotFlags &flags, QWidget *parent = nullptr);

    CanvasMascotKind kind() const { return m_kind; }
    CanvasMascotFlags flags() const { return m_flags; }
    void setFlags(const CanvasMascotFlags &flags);
    bool isTicking() const;
    CanvasMotion motion() const;

    QSize sizeHint() const override { return {135, 160}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Every view reads this instead of the real time (null restores it).
    static void setNowForTesting(Now now);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void tick();
    void updateTimer();

    CanvasMascotKind m_kind;
    CanvasMascotFlags m_flags;
    QTimer *m_timer;
};
