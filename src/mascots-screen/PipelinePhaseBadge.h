#pragma once

#include "mascots-screen/BusyCard.h"

class QLabel;
class QProgressBar;
class ThemeStore;

// The card shown while the agent runs its build pipeline: the three steps with
// the current one marked, the phase text as the agent wrote it, and a spinner.
// Its colours and fonts follow the theme.
class PipelinePhaseBadge : public BusyCard
{
    Q_OBJECT

public:
    static const QStringList &steps();

    PipelinePhaseBadge(const QString &phase, ThemeStore &theme, QWidget *parent = nullptr);

    // 0 planning, 1 scaffolding or building, 2 anything else.
    static int stepIndex(const QString &phase);

    QString phase() const { return m_phase; }
    QList<QLabel *> stepLabels() const { return m_stepLabels; }
    QList<QLabel *> chevrons() const { return m_chevrons; }
    QLabel *phaseLabel() const { return m_phaseLabel; }
    QProgressBar *spinner() const { return m_spinner; }

private:
    void restyle();

    QString m_phase;
    QList<QLabel *> m_stepLabels;
    QList<QLabel *> m_chevrons;
    QLabel *m_phaseLabel;
    QProgressBar *m_spinner;
};
