/*
 * Builds a button out of a layout with a sparkle and a label, since a button's own text could not
 * hold the moving part. Colours and font are taken from the theme once, at construction; the label
 * text is composed again when the avatar style changes. The size comes from the inner row, both
 * for the hint and for the rounded ends.
 */
#include "conversation-screen/RunPill.h"

#include "config/SettingsStore.h"
#include "conversation-screen/RoundedPanel.h"
#include "mascots-screen/RotatingSparkle.h"
#include "mascots/MascotName.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>

RunPill::RunPill(ThemeStore &theme, SettingsStore &settings, QWidget *parent)
    : QPushButton(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("runPill"));
    setCursor(Qt::PointingHandCursor);
    const QColor accent = Color::fromHex(theme.palette().accent);
    const QColor surface = Color::fromHex(theme.palette().surface);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(new RotatingSparkle(11, accent, 0.9, this));
    m_label = new QLabel(labelText(), this);
    m_label->setTextFormat(Qt::PlainText);
    QFont font = theme.font(0.8);
    font.setWeight(QFont::DemiBold);
    m_label->setFont(font);
    m_label->setStyleSheet(textColorCss(accent));
    row->addWidget(m_label);
    // The label is the context object, so the connection ends with it. updateGeometry makes the
    // outer layout ask for the size again, as the new name may be longer or shorter.
    connect(&m_settings, &SettingsStore::avatarStyleChanged, m_label, [this] {
        m_label->setText(labelText());
        updateGeometry();
    });

    // Measured only now, because the row's height depends on the label's font and text. Half of it
    // is the corner radius, which makes the ends round: a height of 30 gives 15.
    const int height = layout()->sizeHint().height();
    setStyleSheet(QStringLiteral("QPushButton#runPill { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(surface.name(), withOpacity(accent, 0.35).name(QColor::HexArgb))
                      .arg(height / 2));
    // Keeps the pill from being squeezed below the height its radius was computed for.
    setMinimumHeight(height);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 89));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
}

QString RunPill::labelText() const
{
    return mascotDisplayName(m_settings) + tr(" working… tap to expand");
}

QString RunPill::shownText() const
{
    return m_label->text();
}

QSize RunPill::sizeHint() const
{
    return layout()->sizeHint();
}
