#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The private fallback for secrets: one file per secret in a folder only the
// owner may enter (0700). Files are created 0600 from the start and replaced
// atomically. File names are the secret names with "%", "/", control
// characters and a leading "." percent-encoded, so every name maps to its own
// file inside the folder and back.
class SecretFileStore
{
public:
    // The folder under the application data location; `create` makes it (0700).
    static QString directory(bool create = true);

    static QString fileNameForSecret(const QString &name);
    // The secret name a file stands for; none for hidden or foreign files.
    static std::optional<QString> secretForFileName(const QString &fileName);

    static std::optional<QByteArray> read(const QString &name);
    static bool write(const QString &name, const QByteArray &data);
    static void remove(const QString &name);
    // The secret names of the folder's files, in file-name order; none when the folder cannot be listed.
    static std::optional<QStringList> names();
};
