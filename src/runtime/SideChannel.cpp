#include "runtime/SideChannel.h"

#include "core/TextCap.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

std::optional<QString> stringMember(const QJsonObject &object, const char *key)
{
    // A missing key gives an undefined value, which fails the string test just as a number or null
    // does; an empty string passes and is returned.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// An array of strings, or none when the value is not one (a mixed array counts as missing).
std::optional<QStringList> stringArray(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue &element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

// A question's text as the cards show it: no padding of blank lines, and of
// a length a card can lay out.
QString questionText(const QString &text)
{
    return TextCap::leftWithEllipsis(TextCap::blankLinesTightened(text), SideChannel::MaxQuestionChars);
}

// Answer choices: the first few, each of a length a button can hold.
QStringList answerOptions(const QJsonValue &value)
{
    // A list holding one non-string gives no choices at all. The count is cut before the texts, so
    // of 30 choices only the 24 that stay are shortened.
    QStringList options = stringArray(value).value_or(QStringList());
    if (options.size() > SideChannel::MaxAnswerOptions)
        options.resize(SideChannel::MaxAnswerOptions);
    for (QString &option : options)
        option = TextCap::leftWithEllipsis(option, SideChannel::MaxOptionChars);
    return options;
}

// A JSON number that is a whole number within 64 bits, as the runtime writes counters.
std::optional<qint64> integerValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The 9.0e18 bound lies below the qint64 maximum of about 9.22e18, so the cast below stays
    // defined; 1.5 and 1e19 are both refused.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e18)
        return std::nullopt;
    // toInteger returns a number that Qt stored as an integer without rounding; a double is exact
    // only up to 2^53, so it serves just as the fallback.
    return value.toInteger(static_cast<qint64>(number));
}

std::optional<double> numberValue(const QJsonValue &value)
{
    // NaN has to be refused here, because std::clamp in shotRequest would pass it through.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

} // namespace

const QStringList &SideChannel::perTurnFiles()
{
    static const QStringList files{
        QString::fromLatin1(Stream),       QString::fromLatin1(Think),           QString::fromLatin1(PermRequest),
        QString::fromLatin1(PermResponse), QString::fromLatin1(ShotRequestFile), QString::fromLatin1(ShotResult),
        QString::fromLatin1(ImagePending), QString::fromLatin1(AskRequestFile),  QString::fromLatin1(AskResponse)};
    return files;
}

std::optional<QJsonValue> SideChannel::parseJson(const QByteArray &bytes)
{
    // Wrapping the bytes in an array lets scalars and partial files be told apart.
    QJsonParseError error{};
    // Empty bytes become [] and fail the size test, 1,2 becomes an array of two and is refused as
    // well, and a half-written object is a parse error, while a bare 5 gives the number 5.
    const QJsonDocument document = QJsonDocument::fromJson('[' + bytes + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

std::optional<ApprovalRequest> SideChannel::approvalRequest(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const auto id = stringMember(object, "id");
    // toObject gives an empty object for any other type, so the lookup above may run before the
    // type is tested.
    if (!json.isObject() || !id)
        return std::nullopt;
    bool truncated = false;
    // Cuts one text and notes the cut in truncated. The flag is shared by all five texts, so a
    // single long one marks the whole request. The id does not pass through here and keeps its
    // full length.
    const auto text = [&](const char *key) -> std::optional<QString> {
        auto value = stringMember(object, key);
        if (value && value->size() > MaxRequestTextChars) {
            *value = TextCap::left(*value, MaxRequestTextChars);
            truncated = true;
        }
        return value;
    };
    ApprovalRequest request{*id, text("name").value_or(QStringLiteral("tool")), text("path"), text("note"),
                            text("subdir"), text("cmd")};
    // Copied only after the braces above have run every text call; read earlier, the flag could
    // miss a cut.
    request.truncated = truncated;
    return request;
}

std::optional<AskRequest> SideChannel::askRequest(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const auto id = stringMember(object, "id");
    if (!json.isObject() || !id)
        return std::nullopt;
    AskRequest request{*id, questionText(stringMember(object, "question").value_or(QString())),
                       answerOptions(object.value(QLatin1String("options"))), {}};
    const QJsonValue items = object.value(QLatin1String("items"));
    if (items.isArray()) {
        // Items are gathered apart from the request, so a non-object anywhere leaves request.items
        // empty instead of half filled. Of 30 objects the first 24 are kept; if the 30th were a
        // number, none would be.
        QList<AskItem> parsed;
        bool allObjects = true;
        for (const QJsonValue &element : items.toArray()) {
            if (!element.isObject()) {
                allObjects = false;
                break;
            }
            if (parsed.size() == MaxFormItems)
                continue; // checked for shape all the same, not kept
            const QJsonObject item = element.toObject();
            // The first field is the item's position counted from 0, read before the append makes
            // the list longer.
            parsed.append(AskItem{int(parsed.size()), questionText(stringMember(item, "q").value_or(QString())),
                                  answerOptions(item.value(QLatin1String("options")))});
        }
        if (allObjects)
            request.items = parsed;
    }
    return request;
}

std::optional<ShotRequest> SideChannel::shotRequest(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const auto id = stringMember(object, "id");
    if (!json.isObject() || !id)
        return std::nullopt;
    ShotRequest request;
    request.id = *id;
    if (const auto html = stringMember(object, "html"))
        request.html = *html;
    // A page is rendered at most MaxShotSide points a side: a request for a
    // giant picture would hold the window and gigabytes of memory.
    const auto side = [](double value) { return std::clamp(value, 1.0, double(ShotRequest::MaxShotSide)); };
    // A width of 0 becomes 1 and 10000 becomes 4096; a missing or non-numeric width keeps the
    // default of 390.
    if (const auto width = numberValue(object.value(QLatin1String("width"))))
        request.width = side(*width);
    if (const auto height = numberValue(object.value(QLatin1String("height"))))
        request.height = side(*height);
    request.js = stringMember(object, "js");
    return request;
}

std::optional<ProjectFormRequest> SideChannel::projectFormRequest(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const auto id = stringMember(object, "id");
    if (!json.isObject() || !id)
        return std::nullopt;
    return ProjectFormRequest{*id, stringMember(object, "platform").value_or(QStringLiteral("ios"))};
}

std::optional<QList<TodoItem>> SideChannel::todos(const QJsonValue &json)
{
    if (!json.isArray())
        return std::nullopt;
    QList<TodoItem> list;
    for (const QJsonValue &element : json.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject entry = element.toObject();
        const auto content = stringMember(entry, "content");
        // An entry without content takes up no place, so it does not count towards MaxTodos.
        if (!content || list.size() == MaxTodos)
            continue; // past the cap, entries are still checked for shape
        const auto status = TodoItem::statusFromRaw(stringMember(entry, "status").value_or(QString()));
        list.append(TodoItem{TextCap::leftWithEllipsis(*content, MaxTodoChars), status.value_or(TodoItem::Status::pending)});
    }
    return list;
}

qint64 SideChannel::liveUsageTotal(const QJsonValue &json)
{
    if (!json.isObject())
        return 0;
    const QJsonObject object = json.toObject();
    const qint64 input = integerValue(object.value(QLatin1String("cumulative_input"))).value_or(0);
    const qint64 output = integerValue(object.value(QLatin1String("cumulative_output"))).value_or(0);
    // Two counters of up to 9.0e18 can add up to 1.8e19, past the qint64 range, so the addition is
    // checked and an overflow gives the maximum.
    qint64 total = 0;
    if (__builtin_add_overflow(input, output, &total))
        return std::numeric_limits<qint64>::max();
    return total;
}

QStringList SideChannel::inboxMessages(const QJsonValue &json)
{
    if (!json.isObject())
        return {};
    const QJsonObject object = json.toObject();
    // One bad member voids the file: {"messages":["a"],"n":1} gives an empty list although
    // messages itself is well formed.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!stringArray(it.value()))
            return {};
    }
    return stringArray(object.value(QLatin1String("messages"))).value_or(QStringList());
}

std::optional<QString> SideChannel::imageVerb(const QString &text)
{
    const QString verb = text.trimmed();
    if (verb.isEmpty())
        return std::nullopt;
    return verb;
}

std::optional<QJsonValue> SideChannel::readJson(const ProjectFiles &files, const QString &name)
{
    const auto bytes = files.read(name);
    if (!bytes)
        return std::nullopt;
    return parseJson(*bytes);
}

qint64 SideChannel::readLiveUsageTotal(const ProjectFiles &files)
{
    // A file that cannot be read or parsed becomes a null value, which counts as 0, so callers
    // cannot tell it from a real total of zero.
    return liveUsageTotal(readJson(files, QString::fromLatin1(LiveUsage)).value_or(QJsonValue()));
}

QByteArray SideChannel::compact(const QJsonValue &json)
{
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    // QJsonDocument holds only an object or an array at its top, so a scalar is written inside an
    // array and the brackets are cut off: true becomes [true], then true again.
    QByteArray wrapped = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
