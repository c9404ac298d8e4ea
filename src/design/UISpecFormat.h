#pragma once

#include "project/ProjectFileReader.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <optional>

class SpecNode;

// The UI-spec file format: the tolerant reader for spec text as models write
// it, the test that tells a spec from other JSON, and the writer. Pure
// functions; any thread.
class UISpecFormat
{
public:
    static constexpr auto DefaultTitle = "Design";
    // The largest screen the Design tab draws: hand-made and generated
    // screens stay far below both, and past them building the views would
    // hold the window for seconds and take gigabytes.
    static constexpr int MaxDepth = 64;
    static constexpr int MaxElements = 5000;
    static constexpr auto TooDeepText = "This screen nests elements more than %1 levels deep, too deep to show here.";
    static constexpr auto UnreadableSpecText = "Couldn't parse the spec as JSON (check for stray text or fences).";
    static constexpr auto TooManyElementsText = "This screen has more than %1 elements, too many to show here.";

    // A document as read: its title and the object of its node tree.
    struct Document
    {
        QString title;
        QJsonObject tree;
    };
    // A document the Design tab can show, else the text that says why not.
    struct ShowableDocument
    {
        std::optional<Document> document;
        QString error;
    };

    // Spec text to a JSON object: trims, drops a byte-order mark and a code
    // fence, cuts the object out of surrounding prose; none unless the rest
    // is a strict JSON object.
    static std::optional<QJsonObject> parseSpecJSON(const QString &text, QJsonParseError *error = nullptr);
    // A member "root", "type" or "children", or a "screen", "view", "ui",
    // "body" or "content" object that has "type" or "children".
    static bool looksLikeUISpec(const QJsonObject &object);
    // The object of a ".json" file (any letter case) that is a UI spec, read
    // as readSpecText does.
    static std::optional<QJsonObject> loadUISpecFile(const QUrl &url, const QString &confiningFolder);
    // The UTF-8 text of a spec file: a regular file within the spec size cap,
    // links followed only inside `confiningFolder` (empty: a file the user
    // named, followed anywhere). A FIFO or device is refused at once.
    static ProjectFileReader::TextResult readSpecText(const QString &path, const QString &confiningFolder);
    // The same as text; none when it cannot be read or is no UTF-8.
    static std::optional<QString> readUtf8File(const QString &path, const QString &confiningFolder);

    // The tree: "root" when it is an object, else the first object of
    // "screen", "view", "ui", "body", "content", else the whole object. The
    // title: "title" when it is text, else "Design".
    static std::optional<Document> readDocument(const QString &text);
    // readDocument, then sizeProblem: what opening the text shows.
    static ShowableDocument readShowableDocument(const QString &text);
    // Why a node tree is too large to show here (deeper than MaxDepth or with
    // more than MaxElements elements, counted as SpecNode reads them); none
    // when it can be shown.
    static std::optional<QString> sizeProblem(const QJsonObject &tree);
    // The text a spec too deep even for the JSON reader gives.
    static QString tooDeepText();

    // The bytes of a document with members "root" and "title": members of
    // every object sorted by code point, two spaces per level, "name" : value.
    static QByteArray documentBytes(const QString &title, const SpecNode &root);
    static QByteArray prettyJSON(const QJsonValue &value);

private:
    static Document documentOf(const QJsonObject &object);
    static void appendValue(QByteArray &out, const QJsonValue &value, int depth);
};
