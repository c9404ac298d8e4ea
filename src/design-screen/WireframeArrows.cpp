/*
 * Computes and paints the arrows between cards on a transparent overlay. setCards turns the
 * screens and their rectangles into a flat list of lines, three per arrow, and paintEvent only
 * draws that list. It must therefore be called again whenever cards move or targets change.
 */
#include "design-screen/WireframeArrows.h"

#include "design/WireframeScreen.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QPainter>
#include <QSet>

#include <algorithm>
#include <cmath>

WireframeArrows::WireframeArrows(ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("wireframeArrows"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void WireframeArrows::setCards(const QList<WireframeScreen> &screens, const QMap<QString, QRectF> &anchors)
{
    m_strokes = allStrokes(screens, anchors);
    update();
}

QPointF WireframeArrows::edgePoint(const QRectF &rect, const QPointF &toward)
{
    const QPointF centre = rect.center();
    const QPointF d = toward - centre;
    if (d.isNull())
        return centre;
    // The smaller scale belongs to the side the ray meets first. For a 100 × 60 rectangle and an
    // offset of (100, 30) the scales are 0.5 and 1, so the point lies (50, 15) from the centre.
    // The 0.001 floor avoids dividing by zero on level or upright rays.
    const qreal s = std::min((rect.width() / 2) / std::max(0.001, std::abs(d.x())),
                             (rect.height() / 2) / std::max(0.001, std::abs(d.y())));
    return centre + s * d;
}

QList<QLineF> WireframeArrows::arrowStrokes(const QRectF &from, const QRectF &to)
{
    const QPointF start = edgePoint(from, to.center());
    const QPointF end = edgePoint(to, from.center());
    const qreal theta = std::atan2(end.y() - start.y(), end.x() - start.x());
    auto headStroke = [&](qreal angle) {
        // Steps back from the tip: for an arrow pointing right, each head stroke ends about 9 to
        // the left and 4.3 above or below.
        return QLineF(end, QPointF(end.x() - HeadLength * std::cos(angle), end.y() - HeadLength * std::sin(angle)));
    };
    return {QLineF(start, end), headStroke(theta - HeadAngle), headStroke(theta + HeadAngle)};
}

QList<QLineF> WireframeArrows::allStrokes(const QList<WireframeScreen> &screens, const QMap<QString, QRectF> &anchors)
{
    QList<QLineF> strokes;
    for (const WireframeScreen &screen : screens) {
        const auto source = anchors.constFind(screen.id);
        // A screen without a rectangle has nowhere to start an arrow; targets without one are
        // skipped below.
        if (source == anchors.constEnd())
            continue;
        const QStringList targets = screen.targets;
        // Several links to the same screen give one arrow. The set's order is arbitrary, which is
        // harmless as all strokes share one pen.
        const QSet<QString> distinct(targets.begin(), targets.end());
        for (const QString &target : distinct) {
            const auto destination = anchors.constFind(target);
            if (target == screen.id || destination == anchors.constEnd())
                continue;
            strokes += arrowStrokes(*source, *destination);
        }
    }
    return strokes;
}

void WireframeArrows::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent is read at each paint, so a repaint is enough to show a new theme.
    QPen pen(Color::withOpacity(Color::fromHex(m_theme.palette().accent), 0.7), 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawLines(m_strokes);
}
