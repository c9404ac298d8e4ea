#pragma once

#include "core/ProjectFileReader.h"

#include <QByteArray>
#include <QJsonObject>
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

    // A document as read: its title and the object of its node tree.
    struct Document
    {
        QString title;
        QJsonObject tree;
    };

    // Spec text to a JSON object: trims, drops a byte-order mark and a code
    // fence, cuts the object out of surrounding prose; none unless the rest
    // is a strict JSON object.
    static std::optional<QJsonObject> parseSpecJSON(const QString &text);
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

    // The bytes of a document with members "root" and "title": members of
    // every object sorted by code point, two spaces per level, "name" : value.
    static QByteArray documentBytes(const QString &title, const SpecNode &root);
    static QByteArray prettyJSON(const QJsonValue &value);

private:
    static void appendValue(QByteArray &out, const QJsonValue &value, int depth);
};
