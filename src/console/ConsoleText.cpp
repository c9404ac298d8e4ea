/*
 * Builds and reads small pieces of console text: HTML step cards, repository names from git
 * remotes, branch names from summaries, the server address in module output and the numbered host
 * list. The helpers keep no state, and apart from the clock time put into branch names their
 * results follow from their arguments.
 */
#include "console/ConsoleText.h"

#include "runtime/CardPage.h"
#include "core/Graphemes.h"
#include "core/OneLineText.h"
#include "runtime/MarkerLines.h"

#include <QStringList>
#include <QTime>

QString ConsoleText::stepsCard(const QString &title, const QString &body)
{
    return cardPage(stepsFragment(title, body));
}

QString ConsoleText::stepsFragment(const QString &title, const QString &body)
{
    return QStringLiteral("<div class='steps'><div class='hd'>") + title + QStringLiteral("</div>") + body
           + QStringLiteral("</div>");
}

// Works on what follows the host name, so web and secure-shell forms meet once leading slashes and
// colons are gone: "/owner/tool.git/" and ":owner/tool.git" both give owner and tool. Pieces after
// the second are ignored.
std::optional<ConsoleText::GitHubRepo> ConsoleText::parseGitHubRemote(const QString &remote)
{
    QString text = remote;
    const qsizetype tab = text.indexOf(u'\t');
    if (tab >= 0)
        text = text.mid(tab + 1);
    text = text.trimmed();
    const QString host = QString::fromLatin1(GitHubHost);
    const qsizetype at = text.indexOf(host);
    if (at < 0)
        return std::nullopt;
    QString rest = text.mid(at + host.size());
    while (!rest.isEmpty() && (rest.front() == u'/' || rest.front() == u':'))
        rest.remove(0, 1);
    while (!rest.isEmpty() && (rest.back() == u'/' || rest.back() == u':'))
        rest.chop(1);
    // Has to follow the trimming of closing slashes, or "tool.git/" would keep its suffix.
    if (rest.endsWith(QStringLiteral(".git")))
        rest.chop(4);
    const QStringList pieces = rest.split(u'/', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    return GitHubRepo{pieces.at(0), pieces.at(1)};
}

QString ConsoleText::agentBranchSlug(const QString &summary)
{
    // Whole characters: an accent written as a combining mark stays on its
    // letter, and the cut at 40 never splits a character in two.
    QStringList slug;
    // Each run of other characters becomes one dash, and none is put at the start: "Fix: the
    // login!" gives "fix-the-login".
    for (const QString &character : graphemeClusters(summary.toLower())) {
        const QList<uint> codes = character.toUcs4();
        if (!codes.isEmpty() && QChar::isLetterOrNumber(char32_t(codes.first())))
            slug.append(character);
        else if (!slug.isEmpty() && slug.last() != u"-")
            slug.append(QStringLiteral("-"));
    }
    slug = slug.mid(0, 40);
    // Closing punctuation or the cut at 40 can leave a dash at the end.
    while (!slug.isEmpty() && slug.last() == u"-")
        slug.removeLast();
    return slug.isEmpty() ? QStringLiteral("changes") : slug.join(QString());
}

// The time is local and to the second, so the same summary twice within one second gives the same
// name.
QString ConsoleText::makeAgentBranchName(const QString &summary)
{
    return QStringLiteral("agent/") + agentBranchSlug(summary) + u'-'
           + QTime::currentTime().toString(QStringLiteral("HHmmss"));
}

// A marker line with nothing after it gives an empty text, not nothing, so a caller must tell the
// two apart.
std::optional<QString> ConsoleText::serverURLFromOutput(const QString &output)
{
    const QString marker = QString::fromLatin1(MarkerLines::Serve);
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts)) {
        const QString trimmed = MarkerLines::trimBlanks(line);
        if (trimmed.startsWith(marker))
            return MarkerLines::trimBlanks(trimmed.mid(marker.size()));
    }
    return std::nullopt;
}

QString ConsoleText::formatRelayHostList(const QList<RelayHostInfo> &hosts)
{
    QString text = QStringLiteral("Online hosts:\n");
    for (int i = 0; i < hosts.size(); ++i)
        text += QStringLiteral("  ") + QString::number(i + 1) + QStringLiteral(") ")
                + OneLineText::shown(hosts.at(i).name, 300) + QStringLiteral("   ")
                + OneLineText::shown(hosts.at(i).workspace, 300) + u'\n';
    return text;
}
