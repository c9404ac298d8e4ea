#pragma once

#include <QLineF>
#include <QList>
#include <QMap>
#include <QRectF>
#include <QWidget>

class ThemeStore;

struct WireframeScreen;

// The flow map's arrows, drawn over the grid of cards: one from a card to
// each other card its screen navigates to, from border to border. Takes no
// clicks; the cards below get them.
class WireframeArrows : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal HeadLength = 10;
    static constexpr qreal HeadAngle = 0.4487989505128276; // pi / 7

    explicit WireframeArrows(ThemeStore &theme, QWidget *parent = nullptr);

    // Card rectangles in this widget's coordinates, by screen id.
    void setCards(const QList<WireframeScreen> &screens, const QMap<QString, QRectF> &anchors);

    // Where the ray from the rectangle's centre toward `toward` leaves it.
    static QPointF edgePoint(const QRectF &rect, const QPointF &toward);
    // The line from card to card and the two strokes of its head.
    static QList<QLineF> arrowStrokes(const QRectF &from, const QRectF &to);
    // Every stroke to draw: each screen's distinct targets that are another card.
    static QList<QLineF> allStrokes(const QList<WireframeScreen> &screens, const QMap<QString, QRectF> &anchors);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeStore &m_theme;
    QList<QLineF> m_strokes;
};
