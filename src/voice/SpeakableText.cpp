/*
 * Rewrites markdown or HTML into text for a speech synthesiser through a fixed sequence of
 * regular-expression replacements, then shortens it. The HTML path removes unwanted blocks and
 * tags, decodes entities and passes the rest through the markdown path, so both end in the same
 * cleanup and the same cut. The order of the steps matters, since several rely on marks or line
 * breaks that later ones remove. Compiled patterns are shared through one cache behind a mutex.
 */
#include "voice/SpeakableText.h"

#include "core/HtmlEntities.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace {

// Counted in UTF-16 units and applied before the patterns run, which bounds their work.
constexpr qsizetype SpokenInputLimit = 100000;

// Every pattern reads \w and \s the Unicode way, as the cleaning rules expect.
// Compiled once each: the reply of every turn runs through some twenty of
// them on the window's thread.
QRegularExpression compiled(const QString &pattern, QRegularExpression::PatternOptions extra)
{
    static QMutex lock;
    static QHash<QPair<QString, int>, QRegularExpression> cache;
    // The options belong to the key, since the same pattern text compiles differently with other
    // options.
    const QPair<QString, int> key(pattern, int(extra));
    const QMutexLocker locked(&lock);
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
        re.optimize();
        found = cache.insert(key, re);
    }
    // Returns a copy, made while the lock is held: an insert by another thread could otherwise
    // move the entry.
    return *found;
}

QString replaceAll(const QString &text, const QString &pattern, const QString &replacement,
                   QRegularExpression::PatternOptions extra = {})
{
    const QRegularExpression re = compiled(pattern, extra);
    if (!re.isValid())
        return text; // a pattern that does not compile leaves its step out
    QString out = text;
    return out.replace(re, replacement);
}

// Splits by what a reader sees as one character, so a letter with its combining accent is never
// cut apart.
QStringList graphemes(const QString &text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1; next = finder.toNextBoundary()) {
        out.append(text.mid(start, next - start));
        start = next;
    }
    return out;
}

} // namespace

std::optional<int> lastIndexOfCharacter(const QString &text, const QString &character)
{
    const QStringList chars = graphemes(text);
    // Only whole list entries match, so `character` has to be a single grapheme.
    const qsizetype at = chars.lastIndexOf(character);
    if (at < 0)
        return std::nullopt;
    return int(at);
}

QString truncateForSpeech(const QString &text, std::optional<int> maxCharacters)
{
    if (!maxCharacters)
        return text;
    const QStringList chars = graphemes(text);
    if (chars.size() <= *maxCharacters)
        return text;
    // A negative limit counts as zero and gives an empty text.
    const QString prefix = chars.mid(0, std::max(0, *maxCharacters)).join(QString());
    // Takes the latest of the three marks. "Hi there. How are you" with a limit of 12 has the
    // prefix "Hi there. Ho"; the full stop is at 8, so nine characters remain: "Hi there."
    std::optional<int> end;
    for (const QString &mark : {QStringLiteral("."), QStringLiteral("!"), QStringLiteral("?")}) {
        const auto at = lastIndexOfCharacter(prefix, mark);
        if (at && (!end || *at > *end))
            end = at;
    }
    const QStringList prefixChars = graphemes(prefix);
    if (end)
        return prefixChars.mid(0, *end + 1).join(QString());
    // "one two three" with a limit of 9 has the prefix "one two t" and gives "one two…". The
    // ellipsis takes the place of the blank, so the result stays within the limit.
    if (const auto blank = lastIndexOfCharacter(prefix, QStringLiteral(" ")))
        return prefixChars.mid(0, *blank).join(QString()) + QStringLiteral("…");
    return prefix;
}

QString speakableText(const QString &input, std::optional<int> maxCharacters)
{
    // Nobody listens to more than the start of a reply of megabytes.
    QString t = input.left(SpokenInputLimit);
    t = replaceAll(t, QStringLiteral(R"((?m)^\s*@@\w+@@.*$)"), QStringLiteral(" "));
    // Fenced blocks go before the inline code rule, which would keep what stands between the
    // backticks.
    t = replaceAll(t, QStringLiteral(R"(```[\s\S]*?```)"), QStringLiteral(" "));
    // Links come before bare addresses: the next rule would swallow the target with its closing
    // bracket, and the link's label could no longer be picked out.
    t = replaceAll(t, QStringLiteral(R"(\[([^\]]+)\]\([^)]+\))"), QStringLiteral(R"(\1)"));
    t = replaceAll(t, QStringLiteral(R"(https?://\S+)"), QStringLiteral(" "));
    // File names and paths are tried only where a word begins: tried from
    // every character, a long word without a dot or slash costs its length
    // squared.
    t = replaceAll(t, QStringLiteral(R"((?<![\w./\-])[\w./\-]*[\w\-]\.\w{1,5}(:\d+)?)"), QStringLiteral(" the file "));
    t = replaceAll(t, QStringLiteral(R"((?<![\w\-])[\w\-]+(/[\w\-]+)+)"), QStringLiteral(" the file "));
    t = replaceAll(t, QStringLiteral(R"(`([^`\n]+)`)"), QStringLiteral(R"(\1)"));
    // Removes quote, heading and bullet marks. It needs the line breaks, so it must come before
    // blanks are collapsed.
    t = replaceAll(t, QStringLiteral(R"(^[>#\-\*\s]+)"), QStringLiteral(" "), QRegularExpression::MultilineOption);
    // Underscores count as emphasis only at word edges: "_really_" loses them, "my_var_name" keeps
    // them.
    t = replaceAll(t, QStringLiteral(R"((?<![\w])_([^_\n]+)_(?![\w]))"), QStringLiteral(R"(\1)"));
    t = replaceAll(t, QStringLiteral(R"([*~|])"), QString());
    t = replaceAll(t, QStringLiteral(R"(\s+)"), QStringLiteral(" "));
    // Closes the gap that a replacement leaves before punctuation: "the file ." becomes "the
    // file."
    t = replaceAll(t, QStringLiteral(R"(\s+([.,;:!?]))"), QStringLiteral(R"(\1)"));
    t = replaceAll(t, QStringLiteral(R"(([.,;:])\1+)"), QStringLiteral(R"(\1)"));
    // Several names in a row, "the file the file", are said once as "the files".
    t = replaceAll(t, QStringLiteral(R"((the file\s*){2,})"), QStringLiteral("the files "));
    t = replaceAll(t, QStringLiteral(R"(\s+)"), QStringLiteral(" "));
    return truncateForSpeech(t.trimmed(), maxCharacters);
}

QString speakableTextFromHTML(const QString &html, std::optional<int> maxCharacters)
{
    // Markup takes room: a card's page is read a few times further than text.
    QString t = html.left(4 * SpokenInputLimit);
    t = replaceAll(t, QStringLiteral(R"(<details[\s\S]*?</details>)"), QStringLiteral(" "));
    t = replaceAll(t, QStringLiteral(R"(<div class='tool[^']*'>[\s\S]*?</div>)"), QStringLiteral(" "));
    t = replaceAll(t, QStringLiteral(R"(<div class='tres'>[\s\S]*?</div>)"), QStringLiteral(" "));
    // Without the multiline option the dollar sign means the end of the text, so everything from
    // here on goes.
    t = replaceAll(t, QStringLiteral(R"(<div class='steps'>[\s\S]*?$)"), QStringLiteral(" "));
    // These elements go with their content, before the general tag rule, which would leave the
    // content to be read.
    for (const QString &tag :
         {QStringLiteral("pre"), QStringLiteral("code"), QStringLiteral("script"), QStringLiteral("style")})
        t = replaceAll(t, QStringLiteral("<%1[^>]*>[\\s\\S]*?</%1>").arg(tag), QStringLiteral(" (code) "));
    // Line breaks keep blocks apart, so the line-start rule in speakableText still finds each
    // line.
    t = replaceAll(t, QStringLiteral(R"(<br\s*/?>|</p>|</li>|</div>)"), QStringLiteral("\n"),
                   QRegularExpression::CaseInsensitiveOption);
    t = replaceAll(t, QStringLiteral(R"(<[^>]+>)"), QStringLiteral(" "));
    // Entities are decoded after the tags are gone, so an escaped less-than sign can't pass for
    // the start of a tag.
    return speakableText(HtmlEntities::decoded(t), maxCharacters);
}
