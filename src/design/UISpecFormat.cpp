/*
 * Turns spec text into a title and a node tree, and a tree back into bytes. Reading goes from
 * parseSpecJSON, which cuts the object out of its surroundings, to documentOf, which picks the
 * title and tree; readShowableDocument then adds the size check. Searching a project uses
 * loadUISpecFile instead, which asks whether the object looks like a spec and not whether it is
 * small enough to draw. Writing goes through appendValue, which lays out objects and arrays itself
 * and leaves scalars to Qt.
 */
#include "design/UISpecFormat.h"

#include "design/SpecNode.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

namespace {

// The order counts: documentOf takes the first of these that holds an object, so "screen" wins
// over "body".
const QStringList WrapperKeys{QStringLiteral("screen"), QStringLiteral("view"), QStringLiteral("ui"),
                              QStringLiteral("body"), QStringLiteral("content")};

const QString Fence = QStringLiteral("```");

// The first line feed that is not the second half of a CR LF pair.
qsizetype firstBareLineFeed(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\n' && (i == 0 || text.at(i - 1) != u'\r'))
            return i;
    }
    // Also the result when each line feed follows a carriage return; parseSpecJSON then removes no
    // opening line and leaves the fence to its cut at the braces.
    return -1;
}

// A scalar (or empty container) in JSON's own notation, through Qt's writer.
QByteArray compactScalar(const QJsonValue &value)
{
    // QJsonDocument holds only an array or object at the top, so the value is wrapped in an array
    // and the two brackets are cut off again: [true] has 6 bytes, and the 4 from index 1 are true.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

QByteArray indent(int depth)
{
    return QByteArray(2 * depth, ' ');
}

// The elements below a node as SpecNode reads them: the objects of
// "children", then the object of "child".
template<typename Visit>
void forEachChild(const QJsonObject &node, Visit visit)
{
    // A missing "children" or one that is no array reads as an empty array, so the loop does
    // nothing.
    for (const QJsonValue &element : node.value(u"children").toArray()) {
        if (element.isObject())
            visit(element.toObject());
    }
    const QJsonValue child = node.value(u"child");
    if (child.isObject())
        visit(child.toObject());
}

// Counts elements the way SpecNode would build them, without building any. The caller starts at
// depth 1 for the root, so a tree of 64 levels passes and a node on level 65 sets tooDeep.
struct TreeCount
{
    int elements = 0;
    bool tooDeep = false;

    // Stops as soon as a limit is passed, so the walk itself stays small.
    bool tooLarge() const { return tooDeep || elements > UISpecFormat::MaxElements; }

    void walk(const QJsonObject &node, int depth)
    {
        // Tested before the node is counted and before its children are visited, so the recursion
        // never goes beyond one level past MaxDepth.
        if (depth > UISpecFormat::MaxDepth) {
            tooDeep = true;
            return;
        }
        ++elements;
        forEachChild(node, [&](const QJsonObject &child) {
            // Once a limit is passed the remaining siblings are still looped over, but none is
            // entered: the count stops at 5001.
            if (!tooLarge())
                walk(child, depth + 1);
        });
    }
};

} // namespace

// Each step removes one kind of wrapping and leaves the text alone when that kind is absent. The
// strict JSON reader decides at the end.
std::optional<QJsonObject> UISpecFormat::parseSpecJSON(const QString &text, QJsonParseError *parseError)
{
    QString working = text.trimmed();
    if (working.startsWith(QChar(0xFEFF)))
        working.remove(0, 1);
    // The opening line goes with its language tag, then everything from the last fence on. Without
    // a closing fence the rest of the text is kept.
    if (working.startsWith(Fence)) {
        const qsizetype lineFeed = firstBareLineFeed(working);
        if (lineFeed >= 0)
            working = working.mid(lineFeed + 1);
        const qsizetype closing = working.lastIndexOf(Fence);
        if (closing >= 0)
            working = working.left(closing);
    }
    // Only for text that does not begin with an object: `Here: {"type":"text"} ok` is cut to the
    // braces. An array with one object, `[{"a":1}]`, yields that object; with two, the cut leaves
    // `{..},{..}`, which the reader refuses. Text that begins with "{" keeps whatever follows the
    // object and fails on it.
    if (!working.startsWith(u'{')) {
        const qsizetype open = working.indexOf(u'{');
        const qsizetype close = working.lastIndexOf(u'}');
        if (open >= 0 && close > open)
            working = working.mid(open, close - open + 1);
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(working.toUtf8(), &error);
    // Set on success too. It can say NoError although nothing is returned, as for `[1]`, which is
    // valid JSON but no object.
    if (parseError)
        *parseError = error;
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QString> UISpecFormat::sizeProblem(const QJsonObject &tree)
{
    TreeCount count;
    count.walk(tree, 1);
    // Depth is reported first, since a walk that stopped for depth has an incomplete element
    // count.
    if (count.tooDeep)
        return tooDeepText();
    // The English locale groups the digits, so the text says "5,000" on any system.
    if (count.elements > MaxElements)
        return QString::fromUtf8(TooManyElementsText).arg(QLocale(QLocale::English).toString(MaxElements));
    return std::nullopt;
}

QString UISpecFormat::tooDeepText()
{
    return QString::fromUtf8(TooDeepText).arg(MaxDepth);
}

bool UISpecFormat::looksLikeUISpec(const QJsonObject &object)
{
    if (object.contains(u"root") || object.contains(u"type") || object.contains(u"children"))
        return true;
    // Stricter than documentOf, which takes any object under these keys: `{"content":{"a":1}}` is
    // no spec here, so ordinary JSON files with such a member stay out of the list.
    for (const QString &key : WrapperKeys) {
        const QJsonValue member = object.value(key);
        if (member.isObject()
            && (member.toObject().contains(u"type") || member.toObject().contains(u"children")))
            return true;
    }
    return false;
}

ProjectFileReader::TextResult UISpecFormat::readSpecText(const QString &path, const QString &confiningFolder)
{
    return ProjectFileReader(ProjectFileReader::Kind::Spec, confiningFolder).readText(path);
}

std::optional<QString> UISpecFormat::readUtf8File(const QString &path, const QString &confiningFolder)
{
    ProjectFileReader::TextResult read = readSpecText(path, confiningFolder);
    if (!read.ok())
        return std::nullopt;
    // Moved explicitly, because returning a member of a local would copy the text.
    return std::move(read.text);
}

std::optional<QJsonObject> UISpecFormat::loadUISpecFile(const QUrl &url, const QString &confiningFolder)
{
    // The suffix is checked before the file is opened. A tree beyond MaxDepth or MaxElements still
    // loads here if the JSON reader accepts it, as sizeProblem is not asked.
    if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).suffix().toLower() != u"json")
        return std::nullopt;
    const auto text = readUtf8File(url.toLocalFile(), confiningFolder);
    if (!text)
        return std::nullopt;
    auto object = parseSpecJSON(*text);
    if (!object || !looksLikeUISpec(*object))
        return std::nullopt;
    return object;
}

std::optional<UISpecFormat::Document> UISpecFormat::readDocument(const QString &text)
{
    const auto object = parseSpecJSON(text);
    if (!object)
        return std::nullopt;
    return documentOf(*object);
}

UISpecFormat::ShowableDocument UISpecFormat::readShowableDocument(const QString &text)
{
    QJsonParseError parseError;
    const auto object = parseSpecJSON(text, &parseError);
    // Any failure but excessive nesting gives the same general text, including valid JSON that is
    // no object.
    if (!object) {
        // The JSON reader itself stops at a depth far beyond ours.
        if (parseError.error == QJsonParseError::DeepNesting)
            return {std::nullopt, tooDeepText()};
        return {std::nullopt, QString::fromUtf8(UnreadableSpecText)};
    }
    Document document = documentOf(*object);
    // Measures the chosen tree and not the whole object, so a "root" or "screen" wrapper does not
    // count as a level.
    if (auto problem = sizeProblem(document.tree))
        return {std::nullopt, *problem};
    return {std::move(document), QString()};
}

UISpecFormat::Document UISpecFormat::documentOf(const QJsonObject &object)
{
    // The whole object is the tree until a member replaces it. A "root" that is no object, such as
    // null, is passed over and the wrapper keys are tried.
    Document document{QString::fromLatin1(DefaultTitle), object};
    const QJsonValue title = object.value(u"title");
    if (title.isString())
        document.title = title.toString();
    const QJsonValue root = object.value(u"root");
    if (root.isObject()) {
        document.tree = root.toObject();
        return document;
    }
    for (const QString &key : WrapperKeys) {
        const QJsonValue member = object.value(key);
        if (member.isObject()) {
            document.tree = member.toObject();
            break;
        }
    }
    return document;
}

QByteArray UISpecFormat::documentBytes(const QString &title, const SpecNode &root)
{
    // The member order here does not matter, as prettyJSON sorts the keys: "root" is written
    // before "title".
    return prettyJSON(QJsonObject{{QStringLiteral("title"), title}, {QStringLiteral("root"), root.toJSON()}});
}

QByteArray UISpecFormat::prettyJSON(const QJsonValue &value)
{
    QByteArray out;
    appendValue(out, value, 0);
    return out;
}

// Writes one value, recursing into containers that have members. The caller has already written
// the indentation before the value; this method indents only the members and the closing bracket.
// `{"b":1,"a":[]}` becomes a line "{", then `  "a" : [],`, `  "b" : 1` and "}", with no line feed
// at the end.
void UISpecFormat::appendValue(QByteArray &out, const QJsonValue &value, int depth)
{
    if (value.isObject() && !value.toObject().isEmpty()) {
        const QJsonObject object = value.toObject();
        QStringList keys = object.keys();
        // Code points, not UTF-16 units: a character beyond the 16-bit range
        // sorts after every other.
        std::sort(keys.begin(), keys.end(),
                  [](const QString &a, const QString &b) { return a.toUcs4() < b.toUcs4(); });
        out += "{\n";
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // The key goes through the JSON writer as well, which adds the quotes and escapes what
            // needs it.
            out += indent(depth + 1) + compactScalar(keys.at(i)) + " : ";
            appendValue(out, object.value(keys.at(i)), depth + 1);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += indent(depth) + '}';
    } else if (value.isArray() && !value.toArray().isEmpty()) {
        const QJsonArray array = value.toArray();
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += indent(depth + 1);
            appendValue(out, array.at(i), depth + 1);
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += indent(depth) + ']';
    } else {
        // Empty objects and arrays also end here and come out as {} and [] on one line.
        out += compactScalar(value);
    }
}
