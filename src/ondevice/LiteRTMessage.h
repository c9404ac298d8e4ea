#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One message of a conversation: its role and its content items, text or
// the raw bytes of a picture.
struct LiteRTMessage
{
    struct Item
    {
        enum class Kind { text, imageData };
        Kind kind = Kind::text;
        QString text;
        QByteArray imageData;
    };

    QString role = QStringLiteral("user");
    QList<Item> items;

    static LiteRTMessage userText(const QString &text)
    {
        LiteRTMessage message;
        message.items.append(Item{Item::Kind::text, text, {}});
        return message;
    }
    // The text items joined in their order; other items are skipped.
    QString joinedText() const
    {
        QString text;
        for (const Item &item : items) {
            if (item.kind == Item::Kind::text)
                text += item.text;
        }
        return text;
    }
};
