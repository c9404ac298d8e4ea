#pragma once

#include "runtime/SuggestedAction.h"

#include <QList>
#include <QWidget>

class AnimationClock;
class QHBoxLayout;
class QPushButton;
class TerminalViewModel;
class ThemeStore;

// The agent's suggested next steps as a row of chips scrolling across a band
// 54 points high, right to left at 16 points a second, with example requests
// when the agent suggested nothing. Its clock starts when it is made and
// never restarts, so hiding and showing it again does not restart a pass.
// Pressing a chip runs it (see runTickerChip).
class SuggestionTicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int BandHeight = 54;
    static constexpr int ChipSpacing = 10;

    SuggestionTicker(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent = nullptr,
                     AnimationClock *clock = nullptr);

    // A chip with a payload runs the suggested action (refused during a run);
    // one without sends its label as a request, only while no run is going.
    static void runTickerChip(TerminalViewModel &vm, const SuggestedAction &chip);

    QList<SuggestedAction> shownChips() const { return m_chips; }
    QWidget *chipRow() const { return m_row; }
    QPushButton *chipButton(const QString &id) const;
    double chipsWidth() const { return m_chipsWidth; }
    AnimationClock *clock() const { return m_clock; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onFrame();
    void rebuildChips(const QList<SuggestedAction> &chips);
    void restyle();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    AnimationClock *m_clock;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<SuggestedAction> m_chips;
    double m_chipsWidth = 0;
};
