#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <optional>

// One diagram export the page asked for: the file's bytes and its format
// ("svg" or "png"). Only a dictionary with one of the two formats and
// string data is taken; a PNG data URL that does not decode is no export.
struct MermaidExport
{
    QByteArray bytes;
    QString format;

    static std::optional<MermaidExport> fromMessage(const QJsonValue &body);
    // "diagram." and the format.
    QString proposedFileName() const { return QStringLiteral("diagram.") + format; }
};
