/*
 * Cuts a console line into stages at its operators, takes a redirect off each stage, and expands
 * wildcards in words against one folder. split() works first on the whole line and then hands each
 * stage's text to parseRedirect(); expandGlobs() works on words already separated and uses
 * matchesGlob() for each name. The scanners go by grapheme clusters and share one quote rule: an
 * opening quote hides operators until the same quote character returns, a backslash has no special
 * meaning, and an unclosed quote reaches to the end.
 */
#include "console/ShellOperators.h"
#include "core/TextBlanks.h"

#include "core/Graphemes.h"
#include "core/TextTrim.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace ShellOperators {

namespace {

bool isQuote(const QString &c)
{
    return c == u"\"" || c == u"'";
}

} // namespace

// Wider than split(): a single "&" and "<" count here, while split() leaves both in the stage's
// text.
bool hasOperators(const QString &line)
{
    QString quote;
    for (const QString &c : graphemeClusters(line)) {
        if (!quote.isEmpty()) {
            if (c == quote)
                quote.clear();
            continue;
        }
        if (isQuote(c))
            quote = c;
        else if (c == u"|" || c == u"&" || c == u";" || c == u">" || c == u"<")
            return true;
    }
    return false;
}

// Each stage keeps the operator before it, and the first normally has none. For example, "a | b &&
// c > f" gives a, then b with Pipe, then c with And and a Write redirect to f. Quotes stay in the
// text, because parseRedirect() needs them to pass over a quoted ">".
QList<Stage> split(const QString &line)
{
    const QStringList chars = graphemeClusters(line);
    QList<Stage> stages;
    QString current;
    std::optional<Join> pending;
    QString quote;

    // Ends the current stage and remembers the operator for the next one. An empty stage is
    // dropped and the later operator replaces the earlier: in "a && ; b", b is joined with Then.
    const auto closeStage = [&](std::optional<Join> next) {
        const QString text = TextBlanks::trimmedSpacesAndTabs(current);
        if (!text.isEmpty())
            stages.append(Stage{text, pending, std::nullopt});
        current.clear();
        pending = next;
    };

    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString &c = chars.at(i);
        const QString next = i + 1 < chars.size() ? chars.at(i + 1) : QString();
        if (!quote.isEmpty()) {
            current += c;
            if (c == quote)
                quote.clear();
            continue;
        }
        if (isQuote(c)) {
            current += c;
            // The two-character operators are tested before the single "|", and the extra step of
            // i skips their second half; otherwise "||" would be read as two pipes.
            quote = c;
        } else if (c == u"|" && next == u"|") {
            closeStage(Join::Or);
            ++i;
        } else if (c == u"|") {
            closeStage(Join::Pipe);
        } else if (c == u"&" && next == u"&") {
            closeStage(Join::And);
            ++i;
        } else if (c == u";") {
            closeStage(Join::Then);
        } else {
            current += c;
        }
    }
    closeStage(std::nullopt);

    // Redirects are parsed only after the cut, so each stage can have its own target.
    for (Stage &stage : stages) {
        RedirectParse parsed = parseRedirect(stage.command);
        stage.command = parsed.command;
        stage.redirect = parsed.redirect;
    }
    return stages;
}

// Without an operator outside quotes, or with nothing after it, the text comes back unchanged and
// without a redirect. For "echo hi >> log.txt" the operator is at 8 with length 2, so the command
// is "echo hi", the target "log.txt" and the kind Append.
RedirectParse parseRedirect(const QString &stageText)
{
    const QStringList chars = graphemeClusters(stageText);
    QString quote;
    qsizetype operatorAt = -1; // in code units
    qsizetype operatorLength = 0;
    qsizetype offset = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString &c = chars.at(i);
        const qsizetype here = offset;
        // Counted in code units because mid() and left() below cut by them, while i counts
        // clusters. An emoji of two units moves i by one and this by two.
        offset += c.size();
        if (!quote.isEmpty()) {
            if (c == quote)
                quote.clear();
            continue;
        }
        if (isQuote(c)) {
            quote = c;
        } else if (c == u">") {
            operatorAt = here;
            operatorLength = 1;
            if (i + 1 < chars.size() && chars.at(i + 1) == u">") {
                operatorLength = 2;
                offset += chars.at(i + 1).size();
                // Skips the second ">" so that it isn't taken for a new operator of length 1.
                ++i;
            }
        }
    }
    if (operatorAt < 0)
        return {stageText, std::nullopt};
    const QString target
        = TextTrim::trimmedOf(TextBlanks::trimmedSpacesAndTabs(stageText.mid(operatorAt + operatorLength)), u"\"'");
    if (target.isEmpty())
        return {stageText, std::nullopt};
    const Redirect::Kind kind = operatorLength == 2 ? Redirect::Kind::Append : Redirect::Kind::Write;
    return {TextBlanks::trimmedSpacesAndTabs(stageText.left(operatorAt)), Redirect{kind, target}};
}

// Decides whether the whole name matches, with case. Cell (i, j) says whether the name from i on
// matches the pattern from j on, so the answer is cell (0, 0). For "ab" and "a*", the star matches
// the empty rest at (2, 1), hence also "b" at (1, 1), and the equal "a" makes (0, 0) true. The
// work grows with name length times pattern length, however many stars there are.
bool matchesGlob(const QString &name, const QString &pattern)
{
    const QStringList n = graphemeClusters(name);
    const QStringList p = graphemeClusters(pattern);
    const qsizetype rows = n.size() + 1;
    const qsizetype cols = p.size() + 1;
    // -1 unknown, 0 no, 1 yes; each (name, pattern) position decided once.
    std::vector<signed char> memo(size_t(rows * cols), -1);
    // Iterative from the ends: match(i, j) depends on (i, j+1), (i+1, j), (i+1, j+1).
    for (qsizetype i = n.size(); i >= 0; --i) {
        for (qsizetype j = p.size(); j >= 0; --j) {
            bool result;
            if (j == p.size()) {
                result = i == n.size();
            } else if (p.at(j) == u"*") {
                // The star either ends here, leaving the name where it is, or takes one more
                // character and stays in force.
                result = memo[size_t(i * cols + j + 1)] == 1 || (i < n.size() && memo[size_t((i + 1) * cols + j)] == 1);
            } else if (i < n.size() && (p.at(j) == u"?" || p.at(j) == n.at(i))) {
                result = memo[size_t((i + 1) * cols + j + 1)] == 1;
            } else {
                result = false;
            }
            memo[size_t(i * cols + j)] = result ? 1 : 0;
        }
    }
    return memo[0] == 1;
}

QStringList expandGlobs(const QStringList &words, const QString &folder, const QString &projectRoot)
{
    QStringList expanded;
    for (const QString &word : words) {
        // Words that begin with "-" are left alone as options, even with a wildcard in them.
        if ((!word.contains(u'*') && !word.contains(u'?')) || word.startsWith(u'-')) {
            expanded.append(word);
            continue;
        }
        const qsizetype slash = word.lastIndexOf(u'/');
        QString folderPart;
        QString pattern = word;
        if (slash >= 0) {
            folderPart = slash == 0 ? u"/"_qs : word.left(slash);
            pattern = word.mid(slash + 1);
        }
        // The folder listed is the one the expanded words name.
        QString listed = folder;
        if (folderPart.startsWith(u'/')) {
            listed = folderPart;
        } else if ((folderPart == u"~" || folderPart.startsWith(u"~/")) && !projectRoot.isEmpty()) {
            // Dropping the "~" leaves "" or "/src", which fits directly onto the project root.
            // Without a project root, "~" is treated as an ordinary folder name.
            listed = projectRoot + folderPart.mid(1);
        } else if (!folderPart.isEmpty()) {
            if (!listed.endsWith(u'/'))
                listed += u'/';
            listed += folderPart;
        }
        const QDir dir(listed);
        // Hidden entries are requested so that a pattern like ".e*" can find them; the loop below
        // drops them for patterns without a leading dot.
        QStringList names
            = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
        QStringList kept;
        const bool dotPattern = pattern.startsWith(u'.');
        for (const QString &name : names) {
            if (name.startsWith(u'.') && !dotPattern)
                continue;
            if (matchesGlob(name, pattern))
                kept.append(name);
        }
        // A word that matches nothing, or whose folder can't be listed, stays as typed and is not
        // removed.
        if (kept.isEmpty()) {
            expanded.append(word);
            continue;
        }
        // The folder was read unsorted, so the order is fixed here, separately for each word; the
        // words themselves keep their places.
        std::sort(kept.begin(), kept.end(),
                  [](const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
        for (const QString &name : kept) {
            if (folderPart.isEmpty())
                expanded.append(name);
            else
                expanded.append(folderPart.endsWith(u'/') ? folderPart + name : folderPart + u'/' + name);
        }
    }
    return expanded;
}

} // namespace ShellOperators
