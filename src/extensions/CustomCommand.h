#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// A prompt the user saved under a short name, run from the console as
// "/name", with whatever follows the name worked in at "%ARGS%".
struct CustomCommand
{
    QString id;
    QString name;
    QString prompt;
    QString description;
    bool enabled = true;

    friend bool operator==(const CustomCommand &, const CustomCommand &) = default;

    // A new command: a fresh id, empty texts, enabled.
    static CustomCommand made();
    QJsonObject toJson() const;
    // Missing or null keys take their defaults; a key of the wrong type gives none.
    static std::optional<CustomCommand> fromJson(const QJsonObject &object);
    // Lower-cased, trimmed of blanks, and kept to letters, marks, digits and "-".
    static QString normalizeName(const QString &name);
    // The prompt with the arguments at every "%ARGS%", or appended after a blank.
    QString expanded(const QString &args) const;
    // The first enabled command of `commands` whose normalized name is the typed one's.
    static std::optional<CustomCommand> findEnabled(const QList<CustomCommand> &commands, const QString &typedName);
};
