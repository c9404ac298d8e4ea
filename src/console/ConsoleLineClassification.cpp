/*
 * Judges a console line from its text alone: a command, a request for the agent, or something
 * between. Word tables built on first use feed lookups on the lower-cased first word, and several
 * tests then ask whether the rest reads as English. Normalisation turns spoken dashes into options
 * before asking that, and the known-command check runs on its result, while the other line tests
 * take the text as given apart from outer blanks. A lone unknown word is compared with the command
 * list by edit distance, so a typo is not taken for a prompt.
 */
#include "console/ConsoleLineClassification.h"

#include "core/Graphemes.h"
#include "core/TextBlanks.h"

#include <algorithm>
#include <vector>

namespace {

QSet<QString> makeSet(const QStringList &words)
{
    return QSet<QString>(words.cbegin(), words.cend());
}

const QSet<QString> &englishFunctionWords()
{
    static const QSet<QString> words = makeSet({
        u"a"_qs,    u"am"_qs,    u"an"_qs,     u"and"_qs,    u"are"_qs,  u"can"_qs,  u"could"_qs, u"did"_qs,
        u"do"_qs,   u"does"_qs,  u"for"_qs,    u"from"_qs,   u"has"_qs,  u"have"_qs, u"how"_qs,   u"i"_qs,
        u"in"_qs,   u"is"_qs,    u"it"_qs,     u"me"_qs,     u"my"_qs,   u"need"_qs, u"of"_qs,    u"on"_qs,
        u"or"_qs,   u"our"_qs,   u"please"_qs, u"should"_qs, u"that"_qs, u"the"_qs,  u"them"_qs,  u"there"_qs,
        u"they"_qs, u"this"_qs,  u"to"_qs,     u"want"_qs,   u"was"_qs,  u"we"_qs,   u"were"_qs,  u"what"_qs,
        u"when"_qs, u"where"_qs, u"which"_qs,  u"who"_qs,    u"why"_qs,  u"will"_qs, u"with"_qs,  u"would"_qs,
        u"you"_qs,  u"your"_qs,
    });
    return words;
}

bool isDashWord(const QString &word)
{
    const QString lower = word.toLower();
    return lower == u"dash" || lower == u"hyphen" || lower == u"minus";
}

// Every character is a letter (combining marks may follow a letter).
bool isLetterWord(const QString &word)
{
    if (word.isEmpty())
        return false;
    bool first = true;
    for (const char32_t cp : word.toUcs4()) {
        if (QChar::isLetter(cp)) {
            first = false;
            continue;
        }
        const auto cat = QChar::category(cp);
        const bool mark
            = cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
        // A mark with no letter before it fails, as do digits and punctuation: "l5" and "a." are
        // not letter words.
        if (first || !mark)
            return false;
    }
    return true;
}

QString firstWordLower(const QString &text)
{
    const QStringList words = consoleWords(text);
    return words.isEmpty() ? QString() : words.first().toLower();
}

// The match is case-sensitive and each prefix ends in a space, so "agent" alone and "Agent fix it"
// do not count.
bool startsWithAgentRunPrefix(const QString &text)
{
    for (const QString &prefix : agentRunPrefixes()) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

const QStringList &consoleCommandWordTable()
{
    static const QStringList table = {
        u"help"_qs,       u"clear"_qs,    u"agent"_qs,   u"loop"_qs,     u"git"_qs,  u"serve"_qs,  u"ui"_qs,
        u"remote"_qs,     u"db"_qs,       u"ssh"_qs,     u"uxo"_qs,      u"echo"_qs, u"pwd"_qs,    u"cd"_qs,
        u"ls"_qs,         u"cat"_qs,      u"mkdir"_qs,   u"rm"_qs,       u"mv"_qs,   u"cp"_qs,     u"touch"_qs,
        u"python"_qs,     u"python3"_qs,  u"pip"_qs,     u"pip3"_qs,     u"venv"_qs, u"source"_qs, u"activate"_qs,
        u"deactivate"_qs, u"node"_qs,     u"npm"_qs,     u"npx"_qs,      u"grep"_qs, u"awk"_qs,    u"sed"_qs,
        u"find"_qs,       u"curl"_qs,     u"wget"_qs,    u"tar"_qs,      u"gzip"_qs, u"gunzip"_qs, u"zip"_qs,
        u"unzip"_qs,      u"scp"_qs,      u"sftp"_qs,    u"nslookup"_qs, u"ping"_qs, u"whoami"_qs, u"date"_qs,
        u"env"_qs,        u"head"_qs,     u"tail"_qs,    u"wc"_qs,       u"sort"_qs, u"uniq"_qs,   u"cut"_qs,
        u"tr"_qs,         u"diff"_qs,     u"more"_qs,    u"less"_qs,     u"man"_qs,  u"which"_qs,  u"chmod"_qs,
        u"ln"_qs,         u"printenv"_qs, u"history"_qs, u"clear"_qs,
    };
    return table;
}

const QStringList &consoleCommandWordList()
{
    static const QStringList list = [] {
        QStringList distinct;
        for (const QString &word : consoleCommandWordTable()) {
            // Keeping the first of two equal words preserves table order, which settles full ties
            // in closestCommandName.
            if (!distinct.contains(word))
                distinct.append(word);
        }
        return distinct;
    }();
    return list;
}

const QSet<QString> &consoleCommandWords()
{
    static const QSet<QString> words = makeSet(consoleCommandWordTable());
    return words;
}

const QSet<QString> &directCommandWords()
{
    static const QSet<QString> words = makeSet({
        u"git"_qs,  u"npm"_qs,      u"npx"_qs,     u"pip"_qs,      u"pip3"_qs,       u"python"_qs,   u"python3"_qs,
        u"node"_qs, u"venv"_qs,     u"source"_qs,  u"activate"_qs, u"deactivate"_qs, u"remote"_qs,   u"db"_qs,
        u"ssh"_qs,  u"serve"_qs,    u"ui"_qs,      u"uxo"_qs,      u"help"_qs,       u"man"_qs,      u"which"_qs,
        u"env"_qs,  u"printenv"_qs, u"history"_qs, u"date"_qs,     u"whoami"_qs,     u"chmod"_qs,    u"ln"_qs,
        u"scp"_qs,  u"sftp"_qs,     u"curl"_qs,    u"wget"_qs,     u"ping"_qs,       u"nslookup"_qs, u"tar"_qs,
        u"zip"_qs,  u"unzip"_qs,    u"gzip"_qs,    u"gunzip"_qs,
    });
    return words;
}

bool isConsoleCommandWord(const QString &word)
{
    return consoleCommandWords().contains(word.toLower());
}

const QStringList &agentRunPrefixes()
{
    static const QStringList prefixes = {u"agent "_qs, u"plan "_qs, u"loop "_qs, u"__action "_qs};
    return prefixes;
}

bool isBlankChar(QChar c)
{
    return TextBlanks::isBlank(c);
}

QString trimBlanks(const QString &text)
{
    return TextBlanks::trimmed(text);
}

QStringList consoleWords(const QString &text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

// After a closing question mark, which settles it even for two words, a sentence needs three
// words, no option, slash or dot after the first, and one English function word. "find the file"
// passes; "find big files" has no function word.
bool looksLikeNaturalLanguage(const QString &line)
{
    const QString trimmed = trimBlanks(line);
    if (!trimmed.contains(u' '))
        return false;
    if (trimmed.endsWith(u'?'))
        return true;
    const QStringList words = consoleWords(trimmed.toLower());
    if (words.size() < 3)
        return false;
    // This veto needs its own pass: merged with the search below, "find my notes.txt" would return
    // true at "my" before the file name is seen.
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (word.startsWith(u'-') || word.contains(u'/') || word.contains(u'.'))
            return false;
    }
    const QSet<QString> &function = englishFunctionWords();
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (function.contains(words.at(i)))
            return true;
    }
    return false;
}

// Turns spoken dashes into options: "ls dash l a" becomes "ls -la" and "git commit dash dash
// amend" becomes "git commit --amend". Rejoining shrinks runs of spaces to one, and option letters
// come out in lower case.
QString dictationDashWords(const QString &line)
{
    const QStringList words = consoleWords(line);
    QStringList out;
    qsizetype i = 0;
    while (i < words.size()) {
        const QString &word = words.at(i);
        if (!isDashWord(word)) {
            out.append(word);
            ++i;
            continue;
        }
        const bool doubleDash = i + 1 < words.size() && isDashWord(words.at(i + 1));
        const QString prefix = doubleDash ? u"--"_qs : u"-"_qs;
        qsizetype next = i + (doubleDash ? 2 : 1);
        QString letters;
        while (next < words.size()) {
            const QString &candidate = words.at(next);
            if (!isLetterWord(candidate))
                break;
            // The first word after a single dash may have any length, but later ones join only
            // while one character long. In "git commit dash m fix" the "fix" stays an argument.
            if (!letters.isEmpty() && graphemeCount(candidate) != 1)
                break;
            letters += candidate.toLower();
            ++next;
            if (doubleDash)
                break;
        }
        if (letters.isEmpty()) {
            out.append(word);
            ++i;
        } else {
            out.append(prefix + letters);
            i = next;
        }
    }
    return out.join(u' ');
}

// "Git status." becomes "git status". A line that reads as a sentence, or that has no command word
// and loses no period, comes back exactly as passed in, outer blanks included.
QString normalizeCommandLine(const QString &line)
{
    QString text = line.trimmed();
    if (text.isEmpty())
        return line;
    // Dashes go first because "-m" vetoes a sentence and "dash m" does not: "git commit dash m my
    // fix" would otherwise pass as English.
    if (isConsoleCommandWord(firstWordLower(text)))
        text = dictationDashWords(text);
    if (looksLikeNaturalLanguage(text))
        return line;

    bool periodRemoved = false;
    // A closing ".." is left alone so that "cd .." keeps its target.
    if (text.endsWith(u'.') && !text.endsWith(u"..")) {
        const QString withoutPeriod = text.chopped(1);
        // Several words that do not open with a command keep their period; a single word loses it,
        // so "Help." can match the command set below.
        const bool keep = withoutPeriod.contains(u' ') && !isConsoleCommandWord(firstWordLower(withoutPeriod));
        if (!keep) {
            text = withoutPeriod;
            periodRemoved = true;
        }
    }

    const QStringList words = consoleWords(text);
    if (words.isEmpty())
        return line;
    const QString first = words.first();
    const QString lower = first.toLower();
    if (consoleCommandWords().contains(lower)) {
        if (first == lower)
            return text;
        // The first word starts the text unless leading blanks other than spaces stand before it.
        const qsizetype at = text.indexOf(first);
        return text.left(at) + lower + text.mid(at + first.size());
    }
    return periodRemoved ? text : line;
}

// The limit of four words applies after normalising: "tar dash x z f archive" has six words but
// becomes "tar -xzf archive", which has three and passes.
bool isKnownCommandLine(const QString &line)
{
    const QString normalized = normalizeCommandLine(line).trimmed();
    if (normalized.isEmpty() || looksLikeNaturalLanguage(normalized))
        return false;
    const QStringList words = consoleWords(normalized);
    if (words.isEmpty() || words.size() > 4)
        return false;
    return isConsoleCommandWord(words.first());
}

// The order of tests decides. Run prefixes and slash lines count at once, and a line opening with
// a command word counts only if it reads as a sentence. The rest are prompts, except a lone near
// miss of a command such as "gti".
bool isAgentPromptLine(const QString &line)
{
    const QString text = trimBlanks(line);
    if (text.isEmpty())
        return false;
    // Has to precede the prefix test, since "agent setup" also begins with "agent ".
    if (text.startsWith(u"agent setup"))
        return false;
    if (startsWithAgentRunPrefix(text))
        return true;
    if (text.startsWith(u'/'))
        return true;
    const QStringList words = consoleWords(text);
    if (!words.isEmpty() && isConsoleCommandWord(words.first()))
        return looksLikeNaturalLanguage(text);
    if (words.size() == 1 && closestCommandName(words.first()).has_value())
        return false;
    return true;
}

// True for a command word outside the direct set followed by plain words, with no sign of shell
// syntax or an English sentence. "find big files" passes; "ls -la", "rm notes.txt" and "git
// status" do not.
bool isShellCommandLine(const QString &line)
{
    const QString text = trimBlanks(line);
    if (text.isEmpty() || text.startsWith(u'/'))
        return false;
    if (startsWithAgentRunPrefix(text))
        return false;
    const QStringList words = consoleWords(text);
    if (words.size() < 2)
        return false;
    const QString first = words.first().toLower();
    if (!consoleCommandWords().contains(first) || directCommandWords().contains(first))
        return false;
    if (looksLikeNaturalLanguage(text))
        return false;
    static const QString special = u"/.*=$"_qs;
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QString &word = words.at(i);
        if (word.startsWith(u'-'))
            return false;
        for (const QChar c : special) {
            if (word.contains(c))
                return false;
        }
        if (word == u"|" || word == u">" || word == u">>" || word == u"&&")
            return false;
    }
    return true;
}

// Makes no language test, so "find the file" is quick by its first word. "agent" and "loop" are in
// the command set too, hence their explicit exclusion.
bool isQuickCommandLine(const QString &line)
{
    const QString text = trimBlanks(line);
    if (text.startsWith(u'/'))
        return true;
    const QString first = firstWordLower(text);
    if (first == u"agent" || first == u"loop")
        return false;
    return consoleCommandWords().contains(first);
}

// Cell d[i][j] holds the fewest edits from the first i characters of a to the first j of b.
// Swapping neighbours costs one edit, so "gti" to "git" is 1, where two substitutions would make
// 2.
int editDistance(const QString &a, const QString &b)
{
    const QStringList s = graphemeClusters(a);
    const QStringList t = graphemeClusters(b);
    const qsizetype n = s.size();
    const qsizetype m = t.size();
    if (n == 0)
        return int(m);
    if (m == 0)
        return int(n);
    std::vector<std::vector<int>> d(size_t(n + 1), std::vector<int>(size_t(m + 1), 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[size_t(i)][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][size_t(j)] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = s.at(i - 1) == t.at(j - 1) ? 0 : 1;
            int best = std::min({d[size_t(i - 1)][size_t(j)] + 1, d[size_t(i)][size_t(j - 1)] + 1,
                                 d[size_t(i - 1)][size_t(j - 1)] + cost});
            if (i > 1 && j > 1 && s.at(i - 1) == t.at(j - 2) && s.at(i - 2) == t.at(j - 1))
                best = std::min(best, d[size_t(i - 2)][size_t(j - 2)] + 1);
            d[size_t(i)][size_t(j)] = best;
        }
    }
    return d[size_t(n)][size_t(m)];
}

int commonPrefixLength(const QString &a, const QString &b)
{
    const QStringList s = graphemeClusters(a);
    const QStringList t = graphemeClusters(b);
    int count = 0;
    while (count < s.size() && count < t.size() && s.at(count) == t.at(count))
        ++count;
    return count;
}

// The smallest distance wins, then the longer common prefix, then the earlier list entry. "pip2"
// is one edit from both "pip" and "pip3" with a prefix of 3 each, so "pip" is returned.
std::optional<QString> closestCommandName(const QString &word)
{
    const QString lower = word.toLower();
    if (graphemeCount(lower) <= 2)
        return std::nullopt;
    QString best;
    int bestDistance = 0;
    int bestPrefix = 0;
    for (const QString &command : consoleCommandWordList()) {
        const int distance = editDistance(lower, command);
        const int prefix = commonPrefixLength(lower, command);
        // The empty check admits the first command; without it the starting distance of 0 could
        // not be beaten.
        if (best.isEmpty() || distance < bestDistance || (distance == bestDistance && prefix > bestPrefix)) {
            best = command;
            bestDistance = distance;
            bestPrefix = prefix;
        }
    }
    // The limits apply to the winner alone: "dit" is closest to "git", shares no first letter with
    // it and gives nothing, although "diff" is two edits away.
    if (bestDistance > 2 || bestPrefix < 1)
        return std::nullopt;
    return best;
}
