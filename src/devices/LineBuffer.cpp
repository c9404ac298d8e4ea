/*
 * Every method holds the lock for its whole body, so take() loses no concurrently appended piece.
 */
#include "devices/LineBuffer.h"

void LineBuffer::append(const QString &piece)
{
    QMutexLocker lock(&m_lock);
    m_text += piece;
}

QString LineBuffer::text() const
{
    QMutexLocker lock(&m_lock);
    return m_text;
}

QString LineBuffer::take()
{
    QMutexLocker lock(&m_lock);
    return std::exchange(m_text, QString());
}
