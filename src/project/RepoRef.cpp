/*
 * Reduces typed text or a web address to owner, repository and subfolder.
 */
#include "project/RepoRef.h"

#include "core/TextTrim.h"

#include <QStringList>

std::optional<RepoRef> RepoRef::parse(const QString &text, const QString &webHost)
{
    QString rest = text.trimmed();
    if (!webHost.isEmpty()) {
        const QString marker = webHost + u'/';
        if (const qsizetype at = rest.indexOf(marker, 0, Qt::CaseSensitive); at >= 0)
            rest = rest.mid(at + marker.size());
    }
    rest = TextTrim::trimmedOf(rest, u"/");
    if (rest.endsWith(QLatin1String(".git")))
        rest.chop(4);
    const QStringList pieces = rest.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    RepoRef made;
    made.owner = pieces.at(0);
    made.repo = pieces.at(1);
    made.subpath = pieces.mid(2).join(u'/');
    return made;
}
