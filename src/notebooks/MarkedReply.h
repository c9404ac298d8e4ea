#pragma once

#include <QJsonDocument>
#include <QLatin1StringView>
#include <QString>

#include <optional>

// What a notebook snippet printed after its marker: the JSON on the last
// line that starts with the marker, read once the snippet has finished.
// Nothing when no line carries the marker; the caller tells a document
// that is not an object apart from a missing reply.
std::optional<QJsonDocument> lastMarkedReply(const QString &output, QLatin1StringView marker);
