#include "diagnostics/LogTail.h"

#include "core/AppLog.h"

#include <QFile>
#include <QStringDecoder>

namespace {

constexpr qint64 BlockSize = 64 * 1024;

// The offset just after the `count`-th split point from the end of `bytes`,
// or -1 when there are fewer. A line feed after a carriage return is no
// split point; `before` is the byte that precedes bytes[0] in the file.
qsizetype startAfterSplits(const QByteArray &bytes, int count, char before)
{
    int found = 0;
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        if (bytes.at(i) != '\n')
            continue;
        const char previous = i > 0 ? bytes.at(i - 1) : before;
        if (previous == '\r')
            continue;
        if (++found == count)
            return i + 1;
    }
    return -1;
}

} // namespace

QString LogTail::read(const QString &path, int lineCount)
{
    const QString none = QString::fromLatin1(NoLogEntriesToday);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return none;
    const qint64 size = file.size();
    QByteArray tail;
    qsizetype start = -1;
    qint64 position = size;
    while (lineCount > 0 && position > 0 && start < 0) {
        const qint64 from = qMax<qint64>(0, position - BlockSize);
        if (!file.seek(from))
            return none;
        const QByteArray block = file.read(position - from);
        if (block.size() != position - from)
            return none;
        tail.prepend(block);
        position = from;
        char before = 0;
        if (position > 0 && file.seek(position - 1))
            file.getChar(&before);
        start = startAfterSplits(tail, lineCount, before);
    }
    if (lineCount <= 0)
        return QString();
    const QByteArray kept = start < 0 ? tail : tail.mid(start);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(kept);
    if (decoder.hasError())
        return none;
    return text;
}
