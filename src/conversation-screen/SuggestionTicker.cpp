/*
 * Moves a row of chip buttons across a band that clips it. Clock ticks, new suggestions and
 * resizes all lead to onFrame(), which turns the elapsed time, the row's width and the band's
 * width into a pass and an offset, rebuilds the buttons if that pass has other chips, and moves
 * the row. Rebuilding and restyling measure the row again, and that width feeds the next frame.
 */
#include "conversation-screen/SuggestionTicker.h"

#include "chrome/ClearLayout.h"
#include "chrome/CssRgba.h"
#include "conversation-model/SuggestionTickerMath.h"
#include "conversation-model/TerminalViewModel.h"
#include "conversation-screen/AnimationClock.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <cmath>

SuggestionTicker::SuggestionTicker(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent, AnimationClock *clock)
    : QWidget(parent)
    , m_theme(theme)
    , m_vm(vm)
    , m_clock(clock ? clock : new AnimationClock(this))
{
    setObjectName(QStringLiteral("suggestionTicker"));
    setFixedHeight(BandHeight);
    m_row = new QWidget(this); // a child outside the band is clipped by it
    m_row->setObjectName(QStringLiteral("tickerChips"));
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(ChipSpacing);
    connect(m_clock, &AnimationClock::ticked, this, &SuggestionTicker::onFrame);
    connect(&m_vm.agentRun(), &AgentRun::suggestionsChanged, this, &SuggestionTicker::onFrame);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &SuggestionTicker::restyle);
    m_clock->start();
    // Places the first chips without waiting for a tick; m_chipsWidth is still 0 at this point.
    onFrame();
}

QSize SuggestionTicker::sizeHint() const
{
    return QSize(300, BandHeight);
}

void SuggestionTicker::runTickerChip(TerminalViewModel &vm, const SuggestedAction &chip)
{
    if (!chip.payload.isEmpty()) {
        vm.composer().runAction(chip.payload); // the model refuses it during a run
        return;
    }
    // Tested before the input is touched, so a press during a run leaves a typed draft alone.
    if (vm.agentRun().isRunning())
        return;
    vm.composer().setInputText(chip.label);
    vm.composer().submit(false);
}

QPushButton *SuggestionTicker::chipButton(const QString &id) const
{
    for (QPushButton *button : m_row->findChildren<QPushButton *>()) {
        if (button->property("chipId").toString() == id)
            return button;
    }
    return nullptr;
}

void SuggestionTicker::onFrame()
{
    const double elapsed = m_clock->elapsedMs() / 1000.0;
    const auto frame = SuggestionTickerMath::frame(elapsed, m_chipsWidth, width());
    const QList<SuggestedAction> chips = SuggestionTickerMath::chips(m_vm.agentRun().suggestions(), frame.pass);
    // Buttons are replaced only when the list differs; a rebuild on each tick would destroy a
    // button between press and release and lose the click.
    if (chips != m_chips)
        rebuildChips(chips);
    // Centred vertically: a row 34 high in the band of 54 sits at y = 10.
    m_row->move(int(std::lround(frame.offset)), (height() - m_row->height()) / 2);
}

void SuggestionTicker::rebuildChips(const QList<SuggestedAction> &chips)
{
    m_chips = chips;
    clearLayout(m_rowLayout);
    for (const SuggestedAction &chip : chips) {
        auto *button = new QPushButton(chip.label, m_row);
        button->setObjectName(QStringLiteral("tickerChip"));
        button->setProperty("chipId", chip.id);
        button->setCursor(Qt::PointingHandCursor);
        // The chip is captured by value, so the button keeps its own action after m_chips changes.
        connect(button, &QPushButton::clicked, this, [this, chip] { runTickerChip(m_vm, chip); });
        m_rowLayout->addWidget(button);
    }
    restyle();
    // The row keeps its natural width; that width is what a pass must carry across.
    m_row->resize(m_row->sizeHint());
    m_chipsWidth = m_row->width();
    m_row->show();
}

void SuggestionTicker::restyle()
{
    const ThemeStore &theme = m_theme;
    const QColor accent = Color::fromHex(theme.palette().accent);
    for (QPushButton *button : m_row->findChildren<QPushButton *>()) {
        button->setFont(theme.font(0.85));
        // With a font height of 18 the radius is 18 / 2 + 9 = 18, just under half the chip's 38
        // (text, padding and border), so the ends look round.
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3;"
                                             " border-radius: %4px; padding: 9px 14px; }")
                                  .arg(cssRgba(accent, 1.0), cssRgba(accent, 0.14), cssRgba(accent, 0.35))
                                  .arg(button->fontMetrics().height() / 2 + 9));
    }
    // A theme can change the font size, so the row is measured again even when its chips stay.
    m_row->resize(m_row->sizeHint());
    m_chipsWidth = m_row->width();
}

void SuggestionTicker::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    onFrame();
}
