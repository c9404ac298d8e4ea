#include "render/ShimmerBox.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

ShimmerBox::ShimmerBox(const QString &label, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_theme(theme)
    , m_sweep(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("shimmerBox"));
    setFixedHeight(BoxHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(SweepMs);
    m_sweep->setLoopCount(-1);
    m_sweep->setEasingCurve(QEasingCurve::Linear);
    connect(m_sweep, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setPhase(value.toDouble()); });
    connect(&m_theme, &ThemeStore::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ShimmerBox::setPhase(double phase)
{
    m_phase = phase;
    update();
}

double ShimmerBox::bandOffset() const
{
    const double w = width();
    return -w + m_phase * 2 * w;
}

bool ShimmerBox::animating() const
{
    return m_sweep->state() == QAbstractAnimation::Running;
}

void ShimmerBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!animating())
        m_sweep->start();
}

void ShimmerBox::paintEvent(QPaintEvent *)
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor surface = Color::fromHex(palette.surface);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 14, 14);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape, surface);

    // The band: 0.55 × W wide, centred, shifted by the sweep.
    painter.save();
    painter.setClipPath(shape);
    const double w = width();
    const double bandWidth = 0.55 * w;
    const double left = (w - bandWidth) / 2 + bandOffset();
    QLinearGradient band(left, 0, left + bandWidth, 0);
    band.setColorAt(0, Qt::transparent);
    band.setColorAt(0.5, Color::withOpacity(accent, 0.22));
    band.setColorAt(1, Qt::transparent);
    painter.fillRect(QRectF(left, 0, bandWidth, height()), band);
    painter.restore();

    // Symbol and caption, centred with 10 points between them.
    const QFont caption = appFont(AppFont::systemMono, 10);
    const QFontMetrics metrics(caption);
    const int symbolSize = 34;
    const int total = symbolSize + 10 + metrics.height();
    const int top = (height() - total) / 2;
    painter.drawPixmap(
        (width() - symbolSize) / 2, top,
        SymbolIcons::pixmap(QStringLiteral("photo"), Color::withOpacity(accent, 0.5), symbolSize, devicePixelRatioF()));
    painter.setFont(caption);
    painter.setPen(Color::withOpacity(accent, 0.85));
    painter.drawText(QRect(0, top + symbolSize + 10, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     m_label);

    painter.setPen(QPen(Color::withOpacity(accent, 0.25), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}
