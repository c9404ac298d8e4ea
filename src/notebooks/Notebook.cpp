/*
 * Turns notebook JSON into a list of cells plus an envelope of the other top-level keys, and back
 * again. read() fetches the bytes and hands them to parse(), which builds each Cell from its
 * object; write() goes the other way through serialized() and Cell::json(). Keys that are not
 * interpreted wait in envelope and in each cell's extras, and form the base object a save starts
 * from. The display helpers measure the whole text but build little more than the caller wants to
 * keep.
 */
#include "notebooks/Notebook.h"

#include "notebooks/NotebookJsonWriter.h"
#include "project/ProjectFileReader.h"
#include "project/ProjectRoot.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSaveFile>
#include <QVariant>

#include <algorithm>
#include <limits>

namespace {

const QLatin1StringView kCellType("cell_type");
const QLatin1StringView kSource("source");
const QLatin1StringView kOutputs("outputs");
const QLatin1StringView kExecutionCount("execution_count");
const QLatin1StringView kMetadata("metadata");

bool isArrayOfObjects(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // Looked at through references: a QJsonValue of each would copy its text.
    return std::all_of(array.begin(), array.end(), [](const auto &v) { return v.isObject(); });
}

bool isArrayOfStrings(const QJsonValue &value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // An empty list passes too, so it reads as an empty text rather than as a missing one.
    return std::all_of(array.begin(), array.end(), [](const auto &v) { return v.isString(); });
}

// The strings one after another, the text kept only up to `keep` characters
// (longer texts are cut there); `size` gets the length of the whole.
QString joined(const QJsonArray &strings, const QString &separator, qsizetype keep, qsizetype &size)
{
    QString text;
    size = 0;
    bool first = true;
    for (const QJsonValue &v : strings) {
        const QString part = v.toString();
        const qsizetype added = (first ? 0 : separator.size()) + part.size();
        // Once the limit is reached, parts are counted but no longer appended. With keep 5 and a
        // line feed as separator, "abc" and "defg" build "abc\ndefg", which is cut to "abc\nd"
        // while size reports 8.
        if (size < keep) {
            if (!first)
                text += separator;
            text += part;
        }
        first = false;
        size += added;
    }
    if (text.size() > keep)
        text.truncate(keep);
    return text;
}

// A multiline nbformat string: a list of strings, or one string.
std::optional<QString> multiline(const QJsonValue &value, qsizetype keep, qsizetype &size)
{
    if (isArrayOfStrings(value))
        return joined(value.toArray(), {}, keep, size);
    if (value.isString()) {
        const QString text = value.toString();
        size = text.size();
        return text.size() > keep ? text.left(keep) : text;
    }
    return std::nullopt;
}

std::optional<QString> multiline(const QJsonValue &value)
{
    qsizetype size = 0;
    return multiline(value, std::numeric_limits<qsizetype>::max(), size);
}

// Qt's toVariant() gives a LongLong for a number held as an integer and a double otherwise, so 7
// is accepted as an execution count and 1.5 is not.
bool isInteger(const QJsonValue &value)
{
    return value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong;
}

// A missing or unknown cell type falls through to code, and the cell is saved as code from then
// on.
Notebook::Cell::Kind kindFrom(const QJsonValue &value)
{
    const QString name = value.toString();
    if (name == u"markdown")
        return Notebook::Cell::Kind::markdown;
    if (name == u"raw")
        return Notebook::Cell::Kind::raw;
    return Notebook::Cell::Kind::code;
}

QString errorText(const QFileDevice &file)
{
    return file.errorString().isEmpty() ? QStringLiteral("The file could not be written.") : file.errorString();
}

} // namespace

Notebook::Cell::Cell(const QJsonObject &json)
    : extras(json)
{
    // The interpreted keys leave extras so that each value has one home: the fields hold these
    // four, and json() writes them back from there.
    for (const auto key : {kCellType, kSource, kOutputs, kExecutionCount})
        extras.remove(key);
    kind = kindFrom(json.value(kCellType));
    source = multiline(json.value(kSource)).value_or(QString());
    // One entry that is not an object makes the whole list unusable, and the cell then starts with
    // no outputs.
    if (const QJsonValue outs = json.value(kOutputs); isArrayOfObjects(outs)) {
        for (const QJsonValue &o : outs.toArray())
            outputs.append(o.toObject());
    }
    if (const QJsonValue count = json.value(kExecutionCount); isInteger(count))
        executionCount = count.toInteger();
}

QJsonObject Notebook::Cell::json() const
{
    // Starting from extras carries unknown keys through the save; the interpreted ones are then
    // laid over them.
    QJsonObject object = extras;
    object.insert(kCellType, kindName(kind));
    object.insert(kSource, QJsonArray::fromStringList(splitLinesKeepingNewlines(source)));
    if (!object.contains(kMetadata))
        object.insert(kMetadata, QJsonObject());
    // A code cell gets both keys even when it has never run, as an empty list and a null count.
    // Other kinds must not have them, so outputs still held in memory after a change of kind are
    // left out here.
    if (kind == Kind::code) {
        QJsonArray outs;
        for (const QJsonObject &o : outputs)
            outs.append(o);
        object.insert(kOutputs, outs);
        object.insert(kExecutionCount, executionCount ? QJsonValue(*executionCount) : QJsonValue(QJsonValue::Null));
    } else {
        object.remove(kOutputs);
        object.remove(kExecutionCount);
    }
    return object;
}

QString Notebook::Cell::outputText() const
{
    qsizetype size = 0;
    return outputText(std::numeric_limits<qsizetype>::max(), size);
}

QString Notebook::Cell::outputText(qsizetype keep, qsizetype &size) const
{
    QString text;
    size = 0;
    bool first = true;
    for (const QJsonObject &output : outputs) {
        qsizetype outputSize = 0;
        // The line feed between outputs counts against the limit. With keep 10 and a first output
        // of 6 characters, the second gets 10 - 6 - 1 = 3; if it has 4, the text ends at 10
        // characters and size says 11, which tells the caller it was cut.
        const qsizetype room = std::max<qsizetype>(0, keep - text.size() - (first ? 0 : 1));
        // Called even when no room is left, because size still has to count this output. One with
        // nothing to show adds neither text nor a line feed.
        const auto shown = outputDisplayText(output, room, outputSize);
        if (!shown)
            continue;
        if (!first && text.size() < keep)
            text += QLatin1Char('\n');
        text += *shown;
        size += (first ? 0 : 1) + outputSize;
        first = false;
    }
    return text;
}

bool Notebook::Cell::hasError() const
{
    return std::any_of(outputs.begin(), outputs.end(), [](const QJsonObject &o) {
        return o.value(QLatin1StringView("output_type")) == QJsonValue(QStringLiteral("error"));
    });
}

QString Notebook::Cell::kindName(Kind kind)
{
    switch (kind) {
    case Kind::markdown:
        return QStringLiteral("markdown");
    case Kind::raw:
        return QStringLiteral("raw");
    case Kind::code:
        break;
    }
    return QStringLiteral("code");
}

Notebook::ReadResult Notebook::read(const QString &path)
{
    const ProjectFileReader::Result read
        = ProjectFileReader::forOpening(ProjectFileReader::Kind::Notebook, path).read(path);
    if (!read.ok()) {
        // An unreadable file for which the system gave a reason shows that reason alone; other
        // failures use the reader's own message.
        const bool plain = read.outcome == ProjectFileReader::Outcome::Unreadable && !read.systemError.isEmpty();
        return {std::nullopt, plain ? read.systemError : read.message(), false};
    }
    return parse(read.bytes);
}

Notebook::ReadResult Notebook::parse(const QByteArray &bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return {std::nullopt, parseError.errorString(), false};
    if (!document.isObject())
        return {std::nullopt, QString::fromLatin1(NotANotebook), false};

    Notebook notebook;
    notebook.envelope = document.object();
    // take() also removes the key from the envelope, which keeps the cells from being held twice;
    // serialized() puts the current list back.
    const QJsonValue cells = notebook.envelope.take(QLatin1StringView("cells"));
    const bool usable = isArrayOfObjects(cells);
    if (usable) {
        for (const QJsonValue &cell : cells.toArray())
            notebook.cells.append(Cell(cell.toObject()));
    }
    // A notebook without "cells" is a valid empty one. A "cells" of the wrong shape also reads as
    // empty but is flagged, so that the caller can refuse to save over it.
    return {std::move(notebook), QString(), !usable && !cells.isUndefined()};
}

QByteArray Notebook::serialized() const
{
    // The format numbers and metadata are filled in just where the file lacked them; existing
    // values stay as read.
    QJsonObject object = envelope;
    QJsonArray list;
    for (const Cell &cell : cells)
        list.append(cell.json());
    object.insert(QLatin1StringView("cells"), list);
    if (!object.contains(QLatin1StringView("nbformat")))
        object.insert(QLatin1StringView("nbformat"), 4);
    if (!object.contains(QLatin1StringView("nbformat_minor")))
        object.insert(QLatin1StringView("nbformat_minor"), 5);
    if (!object.contains(kMetadata))
        object.insert(kMetadata, defaultMetadata());
    return NotebookJsonWriter::write(object);
}

Notebook::WriteError Notebook::write(const QString &path) const
{
    // A link out of the project would carry the save to a file the project does not own.
    if (ProjectFileReader::linkLeadsOutside(path, currentProjectRootPath()))
        return QStringLiteral("This notebook is a link to a file outside the project, so it isn't saved through it.");
    const QByteArray bytes = serialized();
    QSaveFile atomic(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure in
    // any of the three steps leaves the old file in place.
    if (atomic.open(QIODevice::WriteOnly) && atomic.write(bytes) == bytes.size() && atomic.commit())
        return std::nullopt;
    // A folder that does not let us make the temporary file beside the
    // target may still let us replace the target itself.
    QFile direct(path);
    // flush() brings out errors of buffered writes, such as a full disk, before success is
    // reported.
    if (direct.open(QIODevice::WriteOnly | QIODevice::Truncate) && direct.write(bytes) == bytes.size()
        && direct.flush())
        return std::nullopt;
    return errorText(direct);
}

Notebook Notebook::empty()
{
    Notebook notebook;
    Cell cell;
    cell.extras.insert(kMetadata, QJsonObject());
    notebook.cells.append(cell);
    notebook.envelope = QJsonObject{{QStringLiteral("nbformat"), 4},
                                    {QStringLiteral("nbformat_minor"), 5},
                                    {QStringLiteral("metadata"), defaultMetadata()}};
    return notebook;
}

QJsonObject Notebook::defaultMetadata()
{
    return QJsonObject{
        {QStringLiteral("kernelspec"), QJsonObject{{QStringLiteral("display_name"), QStringLiteral("Python 3")},
                                                   {QStringLiteral("language"), QStringLiteral("python")},
                                                   {QStringLiteral("name"), QStringLiteral("python3")}}},
        {QStringLiteral("language_info"), QJsonObject{{QStringLiteral("name"), QStringLiteral("python")},
                                                      {QStringLiteral("version"), QStringLiteral("3.12")}}}};
}

std::optional<QString> outputDisplayText(const QJsonObject &output, qsizetype keep, qsizetype &size)
{
    // The order decides what is shown: stream text first, then the plain form of a result, then an
    // error's traceback. The first one present wins, even when it is empty.
    if (auto text = multiline(output.value(QLatin1StringView("text")), keep, size))
        return text;
    const QJsonValue data = output.value(QLatin1StringView("data"));
    if (data.isObject()) {
        if (auto plain = multiline(data.toObject().value(QLatin1StringView("text/plain")), keep, size))
            return plain;
    }
    if (const QJsonValue traceback = output.value(QLatin1StringView("traceback")); isArrayOfStrings(traceback))
        return joined(traceback.toArray(), QStringLiteral("\n"), keep, size);
    return std::nullopt;
}

std::optional<QString> outputDisplayText(const QJsonObject &output)
{
    qsizetype size = 0;
    return outputDisplayText(output, std::numeric_limits<qsizetype>::max(), size);
}

// "a\nb" gives "a\n" and "b"; "a\n" gives one entry, and an empty text gives none. Joining the
// entries without a separator restores the text exactly, which is how multiline() reads them back.
QStringList splitLinesKeepingNewlines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            lines.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}
