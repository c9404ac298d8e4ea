/*
 * A button made of two child widgets, a still face above a caption, that paints only the highlight
 * behind them. The children let mouse events pass, so a click on either reaches the button and
 * runs the callback. A click does not mark the tile itself; its owner does that through setPicked.
 */
#include "voice-screen/FaceTile.h"

#include "config/SettingsStore.h"
#include "mascots-screen/DroidFaceView.h"
#include "mascots-screen/MascotView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// The row draws still faces only: no timer runs for any of them.
QWidget *stillFace(const QString &style, QWidget *parent)
{
    // The droid has a view class of its own; any other style name is passed on to MascotView with
    // default flags.
    if (style == QLatin1String("droid"))
        return new DroidFaceView(DroidExpression::happy, DroidPalette::standard(), {}, parent);
    return new MascotView(style, CanvasMascotFlags{}, parent);
}
} // namespace

FaceTile::FaceTile(const QString &style, bool picked, std::function<void()> choose, QWidget *parent)
    : QAbstractButton(parent)
    , m_style(style)
    , m_picked(picked)
    , m_face(stillFace(style, this))
    , m_name(new QLabel(SettingsStore::avatarStyleDisplayName(style), this))
{
    setObjectName(QStringLiteral("faceTile-") + style);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_name->text());
    // The picked state is kept apart from Qt's checked state, so a click cannot flip the highlight
    // before the owner has decided.
    setCheckable(false);
    m_face->setFixedSize(FaceSize, FaceSize);
    m_face->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(false);
    m_name->setAlignment(Qt::AlignCenter);
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont caption = m_name->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.8);
    m_name->setFont(caption);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(Padding, Padding, Padding, Padding);
    stack->setSpacing(Spacing);
    stack->addWidget(m_face, 0, Qt::AlignHCenter);
    stack->addWidget(m_name, 0, Qt::AlignHCenter);
    // The callback is moved into the connection, which lives as long as the tile; an empty
    // function is allowed and makes the click do nothing.
    connect(this, &QAbstractButton::clicked, this, [choose = std::move(choose)] {
        if (choose)
            choose();
    });
}

void FaceTile::setPicked(bool picked)
{
    if (picked == m_picked)
        return;
    m_picked = picked;
    update();
}

QSize FaceTile::sizeHint() const
{
    // The width is at least 58: the 46-point face plus 6 of padding on both sides. A longer
    // caption widens it.
    return layout()->sizeHint();
}

void FaceTile::paintEvent(QPaintEvent *)
{
    if (!m_picked)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The accent is read from the widget palette at paint time, so the tile needs no ThemeStore.
    const QColor accent = palette().color(QPalette::Link);
    const double inset = 0.75; // half the outline, so it stays inside the tile
    QPainterPath shape;
    // On a tile 58 wide the path runs from 0.75 to 57.25, and the 1.5 wide pen then covers exactly
    // 0 to 58.
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), CornerRadius, CornerRadius);
    QColor fill = accent;
    fill.setAlphaF(0.18);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(accent, 1.5));
    painter.drawPath(shape);
}
