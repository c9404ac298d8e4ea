#pragma once

#include "mascots/BusyCard.h"

class QLabel;

// The card shown while the agent runs its build pipeline: the three steps with
// the current one marked, the phase text as the agent wrote it, and a spinner.
class PipelinePhaseBadge : public BusyCard
{
    Q_OBJECT

public:
    static const QStringList &steps();

    explicit PipelinePhaseBadge(const QString &phase, QWidget *parent = nullptr);

    // 0 planning, 1 scaffolding or building, 2 anything else.
    static int stepIndex(const QString &phase);

    QString phase() const { return m_phase; }
    QList<QLabel *> stepLabels() const { return m_stepLabels; }

private:
    QString m_phase;
    QList<QLabel *> m_stepLabels;
};
