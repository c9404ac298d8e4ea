/*
 * Draws a 320 x 380 cartoon character out of ellipses, rounded rectangles and polygons, painted
 * back to front so that later shapes hide the edges of earlier ones. CanvasMotion::at turns the
 * clock and the flags into offsets and angles, LayeredCanvas turns those into one transform per
 * layer, and draw() runs through the shapes, calling a helper where the kinds differ. No state is
 * kept between frames, so the picture depends on the arguments and the painter alone.
 */
#include "mascots/CanvasMascot.h"

#include "mascots/DesignFit.h"
#include "mascots/MascotHexColor.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

enum class Layer { base, legs, arm, head, eyes };

struct Look
{
    const char *dark;
    const char *light;
    const char *eyes;
};

Look lookOf(CanvasMascotKind kind)
{
    switch (kind) {
    case CanvasMascotKind::dragon:
        return {"#258882", "#77D9BF", "#252C48"};
    case CanvasMascotKind::fox:
        return {"#C4583C", "#FFAD60", "#252C48"};
    case CanvasMascotKind::owl:
        return {"#5C367E", "#BB91E9", "#252C48"};
    case CanvasMascotKind::penguin:
        return {"#202C50", "#5473A0", "#252C48"};
    case CanvasMascotKind::robot:
        return {"#3344A8", "#749DF5", "#73EDFF"};
    }
    return {"#3344A8", "#749DF5", "#252C48"};
}

QColor hex(const char *text)
{
    return mascotHexColor(QString::fromLatin1(text));
}

// Paints shapes in one of the five layers; each layer is its own transform
// built from the layout, so moving one leaves the others as they were.
class LayeredCanvas
{
public:
    // With QTransform the left factor of a product acts first, so each layer moves in design units
    // and the layout is applied last. The other layers build on base and so share its bob: with
    // bob 2 and legs 3, a leg point at y 300 lands at 305 before scaling.
    LayeredCanvas(QPainter &painter, const QTransform &layout, const CanvasMascotFlags &flags, const CanvasMotion &m)
        : m_painter(painter)
    {
        const QTransform base = QTransform::fromTranslate(0, m.bob) * layout;
        m_layers[int(Layer::base)] = base;
        m_layers[int(Layer::legs)] = QTransform::fromTranslate(0, flags.walking ? m.legs : 0) * base;
        // The arm turns about a point near its top. Negative angles lift it, since y grows
        // downwards: at -110 degrees the hand's centre goes from (232, 285.5) to about (271, 204).
        m_layers[int(Layer::arm)] = aboutPoint({223, 231}, QTransform().rotate(m.armDegrees)) * base;
        m_layers[int(Layer::head)] = aboutPoint({160, 190}, QTransform().rotate(m.headDegrees)) * base;
        // The eyes are squashed towards y 124 first and then follow the head's tilt. At blink 0.08
        // an eye 27 high shrinks to about 2.
        m_layers[int(Layer::eyes)]
            = aboutPoint({0, 124}, QTransform::fromScale(1, m.blink)) * m_layers[int(Layer::head)];
    }

    void ellipse(Layer layer, const QRectF &rect, const char *from, const char *to = nullptr)
    {
        use(layer, rect, from, to);
        m_painter.drawEllipse(rect);
    }

    void roundedRect(Layer layer, const QRectF &rect, double radius, const char *from, const char *to = nullptr)
    {
        use(layer, rect, from, to);
        m_painter.drawRoundedRect(rect, radius, radius);
    }

    void polygon(Layer layer, std::initializer_list<QPointF> points, const char *color)
    {
        // The stored transform replaces the painter's own instead of adding to it, because the
        // layout already holds the caller's transform.
        m_painter.setTransform(m_layers[int(layer)]);
        fillPolygon(m_painter, points, color);
    }

    void smile(Layer layer)
    {
        m_painter.setTransform(m_layers[int(layer)]);
        QPainterPath path(QPointF(148, 166));
        // The curve comes only halfway to its control point, so the smile's lowest point is y 172,
        // not 178.
        path.quadTo(QPointF(160, 178), QPointF(172, 166));
        QPen pen(hex("#26314F"), 3, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        m_painter.setPen(pen);
        // Without this, drawPath would also fill the area between the curve and its chord.
        m_painter.setBrush(Qt::NoBrush);
        m_painter.drawPath(path);
        m_painter.setPen(Qt::NoPen);
    }

private:
    static QTransform aboutPoint(const QPointF &p, const QTransform &t)
    {
        return QTransform::fromTranslate(-p.x(), -p.y()) * t * QTransform::fromTranslate(p.x(), p.y());
    }

    // Sets transform and brush for the next shape. The gradient runs along the rectangle's
    // diagonal in layer coordinates, so it moves with the part; with no second colour both ends
    // are equal and the fill is flat.
    void use(Layer layer, const QRectF &rect, const char *from, const char *to)
    {
        m_painter.setTransform(m_layers[int(layer)]);
        QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
        gradient.setColorAt(0, hex(from));
        gradient.setColorAt(1, hex(to ? to : from));
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(gradient);
    }

    QPainter &m_painter;
    QTransform m_layers[5];
};

void behindBody(LayeredCanvas &c, CanvasMascotKind kind)
{
    if (kind == CanvasMascotKind::dragon) {
        c.polygon(Layer::base, {{99, 196}, {43, 150}, {49, 236}, {103, 253}}, "#258882");
        c.polygon(Layer::base, {{221, 196}, {277, 150}, {271, 236}, {217, 253}}, "#258882");
        c.polygon(Layer::base, {{57, 168}, {93, 201}, {57, 221}}, "#77D9BF");
        c.polygon(Layer::base, {{263, 168}, {227, 201}, {263, 221}}, "#77D9BF");
        c.polygon(Layer::base, {{218, 285}, {283, 265}, {260, 310}, {205, 321}}, "#258882");
    } else if (kind == CanvasMascotKind::fox) {
        c.ellipse(Layer::base, {212, 254, 70, 73}, "#C4583C", "#FFAD60");
        c.ellipse(Layer::base, {247, 256, 31, 35}, "#FFF0CF");
    }
}

void badge(LayeredCanvas &c, CanvasMascotKind kind, const Look &look)
{
    if (kind == CanvasMascotKind::robot) {
        c.roundedRect(Layer::base, {120, 233, 80, 51}, 15, "#25306A", "#4359BD");
        c.roundedRect(Layer::base, {130, 244, 18, 6}, 3, "#69E7FF");
        c.roundedRect(Layer::base, {151, 244, 34, 6}, 3, "#BCA1FF");
        c.roundedRect(Layer::base, {130, 257, 44, 5}, 2, "#69E7FF");
        c.roundedRect(Layer::base, {130, 268, 27, 5}, 2, "#BCA1FF");
        return;
    }
    c.ellipse(Layer::base, {146, 246, 28, 28}, look.dark, look.light);
    c.polygon(Layer::base, {{154, 253}, {149, 260}, {154, 267}}, "#FFFFFF");
    c.polygon(Layer::base, {{166, 253}, {171, 260}, {166, 267}}, "#FFFFFF");
}

// The fox's ears and the owl's tufts share their geometry.
void pointedEars(LayeredCanvas &c, const char *outer)
{
    // Both sides mirror about x 160, so paired x values add up to 320, as 78 and 242 do. The inner
    // triangles come second to lie on top of the outer ones.
    c.polygon(Layer::head, {{78, 102}, {83, 35}, {130, 85}}, outer);
    c.polygon(Layer::head, {{242, 102}, {237, 35}, {190, 85}}, outer);
    c.polygon(Layer::head, {{89, 83}, {91, 53}, {115, 83}}, "#FFD1BF");
    c.polygon(Layer::head, {{231, 83}, {229, 53}, {205, 83}}, "#FFD1BF");
}

void behindHead(LayeredCanvas &c, CanvasMascotKind kind)
{
    switch (kind) {
    case CanvasMascotKind::dragon:
        c.polygon(Layer::head, {{92, 83}, {91, 36}, {121, 76}}, "#FFE7A0");
        c.polygon(Layer::head, {{228, 83}, {229, 36}, {199, 76}}, "#FFE7A0");
        // These three stand on y 79, 69 and 79, below the head's upper edge at their x, so the
        // head painted next hides their bases.
        c.polygon(Layer::head, {{133, 79}, {143, 59}, {153, 79}}, "#258882");
        c.polygon(Layer::head, {{155, 69}, {165, 49}, {175, 69}}, "#258882");
        c.polygon(Layer::head, {{177, 79}, {187, 59}, {197, 79}}, "#258882");
        break;
    case CanvasMascotKind::fox:
        pointedEars(c, "#C4583C");
        break;
    case CanvasMascotKind::owl:
        pointedEars(c, "#5C367E");
        break;
    case CanvasMascotKind::robot:
        c.roundedRect(Layer::head, {153, 35, 14, 37}, 7, "#3344A8", "#749DF5");
        c.ellipse(Layer::head, {146, 26, 28, 28}, "#B9FCFF", "#54CBF4");
        c.roundedRect(Layer::head, {62, 106, 25, 59}, 12, "#3344A8", "#749DF5");
        c.roundedRect(Layer::head, {233, 106, 25, 59}, 12, "#3344A8", "#749DF5");
        break;
    case CanvasMascotKind::penguin:
        break;
    }
}

void head(LayeredCanvas &c, CanvasMascotKind kind, const Look &look)
{
    if (kind == CanvasMascotKind::robot)
        c.roundedRect(Layer::head, {79, 68, 162, 128}, 39, "#F4F6FF", "#A5B7EB");
    else
        c.ellipse(Layer::head, {76, 67, 168, 137}, look.light, look.dark);
}

// Face markings go over the head but under the eyes: called after the eyes, the owl's discs or the
// robot's panel would cover them.
void underEyes(LayeredCanvas &c, CanvasMascotKind kind)
{
    switch (kind) {
    case CanvasMascotKind::dragon:
        c.ellipse(Layer::head, {104, 139, 112, 58}, "#CDF4CA", "#6AC5A7");
        break;
    case CanvasMascotKind::fox:
        c.polygon(Layer::head, {{85, 132}, {152, 160}, {160, 190}, {110, 180}}, "#FFF0D8");
        c.polygon(Layer::head, {{235, 132}, {168, 160}, {160, 190}, {210, 180}}, "#FFF0D8");
        break;
    case CanvasMascotKind::owl:
        c.ellipse(Layer::head, {85, 87, 80, 90}, "#F8EBD8", "#E1D4F3");
        c.ellipse(Layer::head, {155, 87, 80, 90}, "#F8EBD8", "#E1D4F3");
        break;
    case CanvasMascotKind::penguin:
        c.ellipse(Layer::head, {90, 89, 140, 105}, "#FFF8EA", "#D9E6F1");
        break;
    case CanvasMascotKind::robot:
        c.roundedRect(Layer::head, {94, 86, 132, 88}, 28, "#182456", "#384784");
        break;
    }
}

// The noses end at y 161 or higher up, clear of the mouth that begins at 164.
void nose(LayeredCanvas &c, CanvasMascotKind kind)
{
    switch (kind) {
    case CanvasMascotKind::dragon:
        c.ellipse(Layer::head, {133, 151, 7, 5}, "#258882");
        c.ellipse(Layer::head, {180, 151, 7, 5}, "#258882");
        break;
    case CanvasMascotKind::fox:
        c.ellipse(Layer::head, {150, 147, 20, 13}, "#302842");
        break;
    case CanvasMascotKind::owl:
    case CanvasMascotKind::penguin:
        c.polygon(Layer::head, {{146, 145}, {174, 145}, {160, 161}}, "#FFC257");
        break;
    case CanvasMascotKind::robot:
        break;
    }
}

} // namespace

// A pure function of its arguments. With motion off, or a time that is not finite, t is 0 and the
// sines vanish, leaving a still pose; a waving arm then stays raised at -110 degrees.
CanvasMotion CanvasMotion::at(const CanvasMascotFlags &flags, double sinceReference, bool reduceMotion)
{
    const bool moving = flags.animate && !reduceMotion && std::isfinite(sinceReference);
    CanvasMotion m;
    m.t = moving ? sinceReference : 0;
    const double t = m.t;
    m.bob = moving ? 2 * std::sin((flags.walking ? 7 : 2) * t) : 0;
    m.legs = flags.walking ? 3 * std::sin(7 * t) : 0;
    m.armDegrees = flags.waving ? -110 + 18 * std::sin(6 * t) : 0;
    m.headDegrees = flags.animate ? 2 * std::sin(1.5 * t) : 0;
    // The moving test matters: t is 0 at rest, which would otherwise count as a blink and freeze
    // the eyes shut. In motion, t = 8.5 leaves a remainder of 0.1 and shuts them, t = 9 leaves 0.6
    // and opens them.
    m.blink = moving && std::fmod(t, 4.2) < 0.14 ? 0.08 : 1.0;
    // The absolute value keeps the height between 5 and 20 and makes the mouth open twice in each
    // sine period.
    m.mouthHeight = 5 + 15 * std::abs(std::sin(11 * t));
    return m;
}

void fillPolygon(QPainter &painter, std::initializer_list<QPointF> points, const char *hex)
{
    if (points.size() == 0)
        return;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    painter.fillPath(path, mascotHexColor(QString::fromLatin1(hex)));
}

// The inverse of styleName: an exact, case-sensitive match, and nullopt for an empty or unknown
// style, which leaves the fallback to the caller.
std::optional<CanvasMascotKind> CanvasMascot::forStyle(const QString &style)
{
    for (CanvasMascotKind kind : {CanvasMascotKind::dragon, CanvasMascotKind::fox, CanvasMascotKind::owl,
                                  CanvasMascotKind::penguin, CanvasMascotKind::robot})
        if (styleName(kind) == style)
            return kind;
    return std::nullopt;
}

QString CanvasMascot::styleName(CanvasMascotKind kind)
{
    // Ordered as the enum, whose value is the index; the labels in accessibleName follow the same
    // order, so a new kind needs an entry in both.
    static const char *names[] = {"dragon", "fox", "owl", "penguin", "robot"};
    return QString::fromLatin1(names[int(kind)]);
}

QString CanvasMascot::accessibleName(CanvasMascotKind kind)
{
    static const char *labels[]
        = {"Dragon AI agent", "Fox AI agent", "Owl AI agent", "Penguin AI agent", "Robot AI agent"};
    return QString::fromLatin1(labels[int(kind)]);
}

void CanvasMascot::draw(QPainter &painter, const QSizeF &size, CanvasMascotKind kind, const CanvasMascotFlags &flags,
                        const CanvasMotion &motion)
{
    const DesignFit fit = DesignFit::of(size, DesignSize);
    if (!fit.drawable())
        return;
    const Look look = lookOf(kind);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The design fit acts before whatever transform the caller had set, such as the move to a
    // box's corner.
    const QTransform layout = fit.transform() * painter.transform();
    LayeredCanvas c(painter, layout, flags, motion);

    c.ellipse(Layer::base, {70, 347, 180, 20}, "#18244833");
    behindBody(c, kind);
    // Legs come before the torso ellipse, which hides their tops: they start at y 293, while the
    // torso reaches down to 327.
    c.ellipse(Layer::legs, {107, 293, 40, 52}, look.dark, look.light);
    c.ellipse(Layer::legs, {173, 293, 40, 52}, look.dark, look.light);
    c.ellipse(Layer::legs, {94, 323, 59, 25}, look.dark, look.light);
    c.ellipse(Layer::legs, {168, 323, 59, 25}, look.dark, look.light);
    // This arm is on the base layer and only bobs; the other one has the arm layer and can wave.
    c.ellipse(Layer::base, {71, 224, 40, 72}, look.dark, look.light);
    c.ellipse(Layer::base, {72, 274, 36, 37}, look.light, "#E1ECFF");
    for (double x : {75, 83, 91})
        c.roundedRect(Layer::base, {x, 298, 6, 16}, 3, look.light);
    c.ellipse(Layer::arm, {209, 218, 39, 65}, look.dark, look.light);
    c.ellipse(Layer::arm, {213, 268, 38, 35}, look.light, "#F5F4FF");
    for (double x : {218, 226, 234})
        c.roundedRect(Layer::arm, {x, 291, 6, 15}, 3, look.light);
    c.ellipse(Layer::base, {91, 192, 138, 135}, look.light, look.dark);
    c.ellipse(Layer::base, {118, 215, 84, 94}, "#FFF5E6", "#D7DDEB");
    c.roundedRect(Layer::base, {139, 187, 42, 27}, 12, look.dark, look.light);
    badge(c, kind, look);
    behindHead(c, kind);
    head(c, kind, look);
    underEyes(c, kind);
    c.ellipse(Layer::eyes, {119, 111, 18, 27}, look.eyes);
    c.ellipse(Layer::eyes, {122, 115, 5, 7}, "#FFFFFF");
    c.ellipse(Layer::eyes, {184, 111, 18, 27}, look.eyes);
    c.ellipse(Layer::eyes, {187, 115, 5, 7}, "#FFFFFF");
    c.ellipse(Layer::head, {99, 146, 22, 12}, "#EEA1BA66");
    c.ellipse(Layer::head, {199, 146, 22, 12}, "#EEA1BA66");
    nose(c, kind);
    // The open mouth keeps its top at y 164 and grows downwards, reaching y 184 at the full height
    // of 20.
    if (flags.speaking)
        c.ellipse(Layer::head, {148, 164, 24, motion.mouthHeight}, "#26314F");
    else
        c.smile(Layer::head);
    c.ellipse(Layer::head, {98, 76, 75, 13}, "#FFFFFF44");
    painter.restore();
}
