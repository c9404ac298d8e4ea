/*
 * Counts pokes and stamps them in UTC; a directly connected beatChanged handler still reads the
 * previous time.
 */
#include "conversation-model/AgentPoke.h"

AgentPoke::AgentPoke(QObject *parent)
    : QObject(parent)
    , m_at(distantPast())
{
}

QDateTime AgentPoke::distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

void AgentPoke::poke()
{
    ++m_beat;
    emit beatChanged();
    m_at = QDateTime::currentDateTimeUtc();
    emit atChanged();
}
