#include "workspace/GitStatus.h"

#include "core/TextTrim.h"

namespace {

// Trims blanks but keeps line breaks, as the header is read.
QString trimHeaderBlanks(const QString &text)
{
    return TextTrim::trimmed(text, [](QChar c) { return c.isSpace() && c != u'\n' && c != u'\r'; });
}

QString branchOf(const QString &header)
{
    const QString rest = trimHeaderBlanks(header.mid(2));
    return trimHeaderBlanks(rest.section(QStringLiteral("..."), 0, 0));
}

} // namespace

GitStatus GitStatus::parse(const QString &output)
{
    GitStatus status;
    const QStringList records = output.split(QChar(0));
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString &record = records.at(i);
        if (record.isEmpty())
            continue;
        if (record.startsWith(QStringLiteral("##"))) {
            status.branch = branchOf(record);
            continue;
        }
        if (record.size() < 3)
            continue;
        GitChange change;
        change.index = record.at(0);
        change.work = record.at(1);
        change.newPath = record.mid(3);
        change.path = change.newPath;
        const bool moved = change.index == u'R' || change.index == u'C' || change.work == u'R' || change.work == u'C';
        if (moved && i + 1 < records.size()) {
            change.oldPath = records.at(++i);
            change.path = change.oldPath + QStringLiteral(" -> ") + change.newPath;
        }
        if (change.index != u' ' && change.index != u'?')
            status.staged.append(change);
        if (change.work != u' ' || change.index == u'?')
            status.changes.append(change);
    }
    return status;
}
