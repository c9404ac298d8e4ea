/*
 * Builds a card with a row of step names, the phase text and an indeterminate progress bar. The
 * phase is fixed at construction; stepIndex maps its opening word to a step, and restyle expresses
 * that step through bold type and opacity. The constructor creates all the widgets before it calls
 * restyle, which runs again on each appearanceChanged.
 */
#include "mascots-screen/PipelinePhaseBadge.h"

#include "theme/Color.h"
#include "theme/ThemeStore.h"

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
    ShrinkingLabel(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignCenter);
        // Overrides the label's minimum size hint, which would otherwise hold the layout to the
        // full text width and leave fit() nothing to shrink.
        setMinimumWidth(1);
    }

    void setFullFont(const QFont &font)
    {
        m_font = font;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        fit();
        QLabel::resizeEvent(event);
    }

private:
    // Measures with the full font rather than the current one, so repeated resizes do not add up
    // and the text grows back when there is room. Text of 200 px in a 160 px label gets the factor
    // 0.8; at 100 px the factor stops at 0.7 and the text is cut.
    void fit()
    {
        QFont fitted = m_font;
        const double full = QFontMetricsF(m_font).horizontalAdvance(text());
        if (full > width() && full > 0)
            fitted.setPointSizeF(m_font.pointSizeF() * qMax(0.7, width() / full));
        setFont(fitted);
    }

    QFont m_font;
};

} // namespace

const QStringList &PipelinePhaseBadge::steps()
{
    static const QStringList list
        = {QStringLiteral("Planning"), QStringLiteral("Building"), QStringLiteral("Reviewing")};
    return list;
}

// Ignores case and looks only at the start of the text: "BUILDING app" gives 1, but "Now building"
// gives 2, as does an empty phase.
int PipelinePhaseBadge::stepIndex(const QString &phase)
{
    const QString lower = phase.toLower();
    if (lower.startsWith(QLatin1String("planning")))
        return 0;
    if (lower.startsWith(QLatin1String("scaffolding")) || lower.startsWith(QLatin1String("building")))
        return 1;
    return 2;
}

PipelinePhaseBadge::PipelinePhaseBadge(const QString &phase, ThemeStore &theme, QWidget *parent)
    : BusyCard(theme, parent)
    , m_phase(phase)
{
    setObjectName(QStringLiteral("pipelinePhaseBadge"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    for (int i = 0; i < steps().size(); ++i) {
        auto *name = new QLabel(steps().at(i), this);
        m_stepLabels.append(name);
        row->addWidget(name);
        if (i < steps().size() - 1) {
            auto *chevron = new QLabel(QStringLiteral("›"), this);
            m_chevrons.append(chevron);
            row->addWidget(chevron);
        }
    }
    row->addStretch(1);
    layout->addLayout(row);

    m_phaseLabel = new ShrinkingLabel(phase, this);
    m_phaseLabel->setObjectName(QStringLiteral("phaseText"));
    layout->addWidget(m_phaseLabel);

    m_spinner = new QProgressBar(this);
    m_spinner->setRange(0, 0); // indeterminate
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 6);
    layout->addWidget(m_spinner, 0, Qt::AlignHCenter);

    connect(&m_theme, &ThemeStore::appearanceChanged, this, &PipelinePhaseBadge::restyle);
    restyle();
}

void PipelinePhaseBadge::restyle()
{
    const ThemeStore &theme = m_theme;
    const QColor accent = Color::fromHex(theme.palette().accent);
    const int current = stepIndex(m_phase);
    for (int i = 0; i < m_stepLabels.size(); ++i) {
        QFont font = theme.font(0.9);
        font.setBold(i == current);
        m_stepLabels.at(i)->setFont(font);
        // Steps already passed stay as strong as the current one. With current = 1, Planning and
        // Building have opacity 1.0 and Reviewing 0.3, and only Building is bold.
        m_stepLabels.at(i)->setStyleSheet(colourCss(accent, i <= current ? 1.0 : 0.3));
    }
    QFont small = theme.font(0.9);
    // Integer arithmetic from left to right: 36 / 3 = 12. Computing 4 / 3 first would give 9.
    small.setPixelSize(9 * 4 / 3);
    for (QLabel *chevron : std::as_const(m_chevrons)) {
        chevron->setFont(small);
        chevron->setStyleSheet(colourCss(accent, 0.3));
    }
    // The cast holds because the constructor creates this label as a ShrinkingLabel. A plain
    // setFont would be undone by fit() at the next resize.
    static_cast<ShrinkingLabel *>(m_phaseLabel)->setFullFont(theme.font(1.0));
    m_phaseLabel->setStyleSheet(colourCss(accent, 0.8));
    QPalette tint = m_spinner->palette();
    tint.setColor(QPalette::Highlight, accent);
    m_spinner->setPalette(tint);
}
