#include "workspace/TextFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

TextFileStamp TextFileStamp::of(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified().toUTC()};
}

namespace TextFile {

Read read(const QString &path)
{
    Read result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    result.stamp = TextFileStamp::of(path);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    // A byte order mark stays part of the text, so it is written back too.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        result.error = QCoreApplication::translate("TextFile", "The file isn't valid UTF-8 text.");
        return result;
    }
    result.text = std::move(text);
    return result;
}

Written write(const QString &path, const QString &text)
{
    Written result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        result.error = file.errorString();
        file.cancelWriting();
        return result;
    }
    result.ok = true;
    result.stamp = TextFileStamp::of(path);
    return result;
}

bool changedSince(const QString &path, const TextFileStamp &stamp)
{
    return TextFileStamp::of(path) != stamp;
}

} // namespace TextFile
