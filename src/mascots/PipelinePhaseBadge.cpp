/*
 * Shows a pipeline phase as a row of three steps, the phase's own text and a busy bar. stepIndex
 * maps the free text to a step, and the constructor uses that index to style the row. Phase and
 * theme are read once there, so the badge does not follow later changes.
 */
#include "mascots/PipelinePhaseBadge.h"

#include "core/Color.h"
#include "core/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

QString colourCss(const QColor &base, double opacity)
{
    return QStringLiteral("color: rgba(%1,%2,%3,%4);").arg(base.red()).arg(base.green()).arg(base.blue()).arg(opacity);
}

// One line that shrinks to 70 % of its font before it is cut.
class ShrinkingLabel : public QLabel
{
public:
    ShrinkingLabel(const QString &text, const QFont &font, QWidget *parent)
        : QLabel(text, parent)
        , m_font(font)
    {
        setFont(font);
        setAlignment(Qt::AlignCenter);
        // Lets the layout make the label narrower than its text; otherwise the text's own width
        // would be the minimum and nothing would shrink.
        setMinimumWidth(1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QFont fitted = m_font;
        // Measured with the original font, not the current one, so repeated resizes do not add up
        // and the text grows back when there is room.
        const double full = QFontMetricsF(m_font).horizontalAdvance(text());
        // A text 200 wide in a label of 160 gets 0.8 of the font size; at 100 it stops at 0.7 and
        // is cut.
        if (full > width() && full > 0)
            fitted.setPointSizeF(m_font.pointSizeF() * qMax(0.7, width() / full));
        setFont(fitted);
        QLabel::resizeEvent(event);
    }

private:
    QFont m_font;
};

} // namespace

const QStringList &PipelinePhaseBadge::steps()
{
    static const QStringList list
        = {QStringLiteral("Planning"), QStringLiteral("Building"), QStringLiteral("Reviewing")};
    return list;
}

int PipelinePhaseBadge::stepIndex(const QString &phase)
{
    // Lower case and a prefix test let a longer text such as "Building the app" match.
    const QString lower = phase.toLower();
    if (lower.startsWith(QLatin1String("planning")))
        return 0;
    if (lower.startsWith(QLatin1String("scaffolding")) || lower.startsWith(QLatin1String("building")))
        return 1;
    // Whatever matches no prefix, an empty text included, counts as the last step.
    return 2;
}

PipelinePhaseBadge::PipelinePhaseBadge(const QString &phase, QWidget *parent)
    : BusyCard(parent)
    , m_phase(phase)
{
    setObjectName(QStringLiteral("pipelinePhaseBadge"));
    const ThemeStore &theme = ThemeStore::shared();
    const QColor accent = Color::fromHex(theme.palette().accent);
    const int current = stepIndex(phase);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    for (int i = 0; i < steps().size(); ++i) {
        auto *name = new QLabel(steps().at(i), this);
        QFont font = theme.font(0.9);
        font.setBold(i == current);
        name->setFont(font);
        // Steps up to the current one are at full strength and later ones are faint: for
        // "Building", the first two are full, only the second is bold, and "Reviewing" is at 0.3.
        name->setStyleSheet(colourCss(accent, i <= current ? 1.0 : 0.3));
        m_stepLabels.append(name);
        row->addWidget(name);
        // Chevrons stand between steps only, so none follows the last.
        if (i < steps().size() - 1) {
            auto *chevron = new QLabel(QStringLiteral("›"), this);
            QFont small = font;
            small.setBold(false);
            // Evaluated from left to right in whole numbers this is 12; with 4 / 3 taken first it
            // would be 9.
            small.setPixelSize(9 * 4 / 3);
            chevron->setFont(small);
            chevron->setStyleSheet(colourCss(accent, 0.3));
            row->addWidget(chevron);
        }
    }
    row->addStretch(1);
    layout->addLayout(row);

    auto *text = new ShrinkingLabel(phase, theme.font(1.0), this);
    text->setObjectName(QStringLiteral("phaseText"));
    text->setStyleSheet(colourCss(accent, 0.8));
    layout->addWidget(text);

    auto *spinner = new QProgressBar(this);
    spinner->setRange(0, 0); // indeterminate
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 6);
    // palette() is changed as a copy, so it has to be set again for the accent to show.
    QPalette tint = spinner->palette();
    tint.setColor(QPalette::Highlight, accent);
    spinner->setPalette(tint);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
}
