#pragma once

#include <QDateTime>
#include <QString>

// Display texts of the model download page.
namespace EdgeModelFormat {

// Bytes as "1.5 GB" from 1 GiB, "458 MB" from 1 MiB, "12 KB" from 1 KiB, else
// "300 bytes" (binary units); below 0 counts as 0.
QString sizeLabel(qint64 bytes);
// 999, 1.5K, 2.3M.
QString countLabel(qint64 count);
// An ISO 8601 time ("2024-05-01T10:00:00.000Z") relative to `now` with full
// unit names ("3 months ago"); text that does not parse, as it is.
QString relativeDate(const QString &timestamp, const QDateTime &now = QDateTime::currentDateTimeUtc());
// Whether a model file's base name is one shard of several ("x-00001-of-00003").
bool isSharded(const QString &id);

} // namespace EdgeModelFormat
