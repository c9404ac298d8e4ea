#pragma once

#include <QList>
#include <QString>

// One built-in slash command as the composer's menu offers it.
struct SlashSpec
{
    enum class Kind { prompt, local, localHTML };

    QString name; // without the slash
    Kind kind = Kind::prompt;
    QString summary;

    friend bool operator==(const SlashSpec &, const SlashSpec &) = default;

    // The fixed table of the 20 built-in commands, in menu order.
    static const QList<SlashSpec> &builtIns();
    // The commands offered for the input text: none unless it starts with "/"
    // and holds no blank; else those whose name starts with the rest, in any case.
    static QList<SlashSpec> matches(const QString &inputText);
    // The menu's symbol for a kind.
    static QString symbolName(Kind kind);
};
