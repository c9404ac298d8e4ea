#pragma once

#include <QDateTime>
#include <QObject>

// The pokes the user gave the mascot: how many so far and when the latest
// came. The program's one instance is made by the composition root and
// handed to every avatar, so a poke on one avatar reaches every avatar on
// screen. Main thread only.
class AgentPoke : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 beat READ beat NOTIFY beatChanged)
    Q_PROPERTY(QDateTime at READ at NOTIFY atChanged)

public:
    explicit AgentPoke(QObject *parent = nullptr);

    qint64 beat() const { return m_beat; }
    // The distant past until the first poke, so nothing reacts at start.
    QDateTime at() const { return m_at; }
    static QDateTime distantPast();

    // One more poke, now: beat first, then the time.
    void poke();

signals:
    void beatChanged();
    void atChanged();

private:
    qint64 m_beat = 0;
    QDateTime m_at;
};
