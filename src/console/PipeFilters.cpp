// The ten text filters a console pipe can feed (grep head tail wc sort uniq
// cut tr nl rev): plain text patterns, no regular expressions, no files.

#include "core/Graphemes.h"
#include "console/ShellOperators.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace ShellOperators {

namespace {

struct FilterArguments
{
    QSet<QChar> flags;
    QHash<QChar, QString> options;
    QStringList positional;
};

std::optional<qint64> wholeNumber(const QString &text)
{
    static const QRegularExpression digits(u"^[+-]?[0-9]+\\z"_qs, QRegularExpression::UseUnicodePropertiesOption);
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

FilterArguments parseFilterArguments(const QString &command, const QStringList &arguments)
{
    FilterArguments parsed;
    const bool takesCount = command == u"head" || command == u"tail";
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument.startsWith(u'-')) {
            if (const auto number = wholeNumber(argument.mid(1))) {
                parsed.options.insert(u'n', QString::number(*number));
                continue;
            }
        }
        if (argument.startsWith(u'-') && argument.size() >= 2) {
            for (const QChar c : argument.mid(1))
                parsed.flags.insert(c);
            const QChar last = argument.back();
            const bool takesValue = last == u'd' || last == u'f' || (last == u'n' && takesCount);
            if (takesValue && i + 1 < arguments.size() && !arguments.at(i + 1).startsWith(u'-')) {
                parsed.options.insert(last, arguments.at(i + 1));
                ++i;
            }
            continue;
        }
        parsed.positional.append(argument);
    }
    return parsed;
}

// Cut at every line feed; a last empty piece (a final line feed, or the
// empty text) is no line.
QStringList linesOf(const QString &text)
{
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString joinLines(const QStringList &lines)
{
    return lines.join(u'\n');
}

QString grep(const FilterArguments &args, const QString &input)
{
    if (args.positional.isEmpty())
        return u"grep: missing pattern"_qs;
    const bool ignoreCase = args.flags.contains(u'i');
    const QString pattern = ignoreCase ? args.positional.first().toLower() : args.positional.first();
    const bool invert = args.flags.contains(u'v');
    const QStringList lines = linesOf(input);
    QStringList kept;
    qsizetype count = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const bool matches = (ignoreCase ? line.toLower() : line).contains(pattern);
        if (matches == invert)
            continue;
        ++count;
        kept.append(args.flags.contains(u'n') ? QString::number(i + 1) + u':' + line : line);
    }
    if (args.flags.contains(u'c'))
        return QString::number(count);
    return joinLines(kept);
}

qint64 lineCount(const FilterArguments &args)
{
    const auto number = wholeNumber(args.options.value(u'n'));
    return number ? *number : 10;
}

QString headOrTail(bool head, const FilterArguments &args, const QString &input)
{
    // A negative count (only "--5" can give one) takes no lines.
    const qint64 wanted = std::max<qint64>(0, lineCount(args));
    const QStringList lines = linesOf(input);
    const qsizetype count = qsizetype(std::min<qint64>(wanted, lines.size()));
    return joinLines(head ? lines.mid(0, count) : lines.mid(lines.size() - count));
}

QString wc(const FilterArguments &args, const QString &input)
{
    const qsizetype lines = linesOf(input).size();
    qsizetype words = 0;
    bool inWord = false;
    for (const QChar c : input) {
        if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    const qsizetype characters = graphemeCount(input);
    if (args.flags.contains(u'l'))
        return QString::number(lines);
    if (args.flags.contains(u'w'))
        return QString::number(words);
    if (args.flags.contains(u'c'))
        return QString::number(characters);
    return QString::number(lines) + u' ' + QString::number(words) + u' ' + QString::number(characters);
}

// Optional sign, digits, optional point and exponent, the whole text; any
// other text (a word, "nan", "inf", hex) is 0, so the order stays strict.
double numericKey(const QString &line)
{
    static const QRegularExpression number(u"^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?\\z"_qs,
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString trimmed = line;
    while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
        trimmed.remove(0, 1);
    while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
        trimmed.chop(1);
    if (!number.match(trimmed).hasMatch())
        return 0;
    return trimmed.toDouble();
}

QString sort(const FilterArguments &args, const QString &input)
{
    QStringList lines = linesOf(input);
    if (args.flags.contains(u'n')) {
        std::vector<std::pair<double, QString>> keyed;
        keyed.reserve(size_t(lines.size()));
        for (const QString &line : lines)
            keyed.emplace_back(numericKey(line), line);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        lines.clear();
        for (const auto &entry : keyed)
            lines.append(entry.second);
    } else {
        std::vector<std::pair<QList<uint>, QString>> keyed;
        keyed.reserve(size_t(lines.size()));
        for (const QString &line : lines)
            keyed.emplace_back(line.normalized(QString::NormalizationForm_C).toUcs4(), line);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        lines.clear();
        for (const auto &entry : keyed)
            lines.append(entry.second);
    }
    if (args.flags.contains(u'r'))
        std::reverse(lines.begin(), lines.end());
    if (args.flags.contains(u'u')) {
        QStringList unique;
        QSet<QString> seen;
        for (const QString &line : lines) {
            if (!seen.contains(line)) {
                seen.insert(line);
                unique.append(line);
            }
        }
        lines = unique;
    }
    return joinLines(lines);
}

QString uniq(const FilterArguments &args, const QString &input)
{
    QList<std::pair<QString, int>> runs;
    for (const QString &line : linesOf(input)) {
        if (!runs.isEmpty() && runs.last().first == line)
            ++runs.last().second;
        else
            runs.append({line, 1});
    }
    QStringList out;
    for (const auto &[line, count] : runs)
        out.append(args.flags.contains(u'c') ? QString::asprintf("%4d ", count) + line : line);
    return joinLines(out);
}

QString cut(const FilterArguments &args, const QString &input)
{
    const QString usage = u"cut: usage: cut -d <char> -f <n>"_qs;
    const auto field = wholeNumber(args.options.value(u'f'));
    if (!field || *field <= 0)
        return usage;
    const QString delimiter = args.options.value(u'd', u"\t"_qs);
    // One character only; a longer (or empty) delimiter never matches.
    const bool usable = graphemeCount(delimiter) == 1;
    QStringList out;
    for (const QString &line : linesOf(input)) {
        const QStringList fields = usable ? line.split(delimiter) : QStringList{line};
        out.append(*field <= fields.size() ? fields.at(qsizetype(*field - 1)) : QString());
    }
    return joinLines(out);
}

QString tr(const FilterArguments &args, const QString &input)
{
    if (args.positional.size() < 2)
        return u"tr: usage: tr <from> <to>"_qs;
    const QStringList from = graphemeClusters(args.positional.at(0));
    const QStringList to = graphemeClusters(args.positional.at(1));
    QStringList text = graphemeClusters(input);
    for (qsizetype i = 0; i < std::min(from.size(), to.size()); ++i) {
        for (QString &c : text) {
            if (c == from.at(i))
                c = to.at(i);
        }
    }
    return text.join(QString());
}

QString nl(const QString &input)
{
    QStringList out;
    int number = 0;
    for (const QString &line : linesOf(input))
        out.append(QString::asprintf("%6d\t", ++number) + line);
    return joinLines(out);
}

QString rev(const QString &input)
{
    QStringList out;
    for (const QString &line : linesOf(input)) {
        QStringList characters = graphemeClusters(line);
        std::reverse(characters.begin(), characters.end());
        out.append(characters.join(QString()));
    }
    return joinLines(out);
}

using Filter = QString (*)(const FilterArguments &args, const QString &input);

// Each filter under its command word.
const QHash<QString, Filter> &filters()
{
    static const QHash<QString, Filter> table{
        {u"grep"_qs, &grep},
        {u"head"_qs, [](const FilterArguments &args, const QString &input) { return headOrTail(true, args, input); }},
        {u"tail"_qs, [](const FilterArguments &args, const QString &input) { return headOrTail(false, args, input); }},
        {u"wc"_qs, &wc},
        {u"sort"_qs, &sort},
        {u"uniq"_qs, &uniq},
        {u"cut"_qs, &cut},
        {u"tr"_qs, &tr},
        {u"nl"_qs, [](const FilterArguments &, const QString &input) { return nl(input); }},
        {u"rev"_qs, [](const FilterArguments &, const QString &input) { return rev(input); }},
    };
    return table;
}

} // namespace

const QSet<QString> &filterNames()
{
    static const QSet<QString> names(filters().keyBegin(), filters().keyEnd());
    return names;
}

QString applyFilter(const QString &command, const QStringList &arguments, const QString &input)
{
    const Filter filter = filters().value(command);
    if (!filter)
        return command + u": cannot read from a pipe here"_qs;
    return filter(parseFilterArguments(command, arguments), input);
}

} // namespace ShellOperators
