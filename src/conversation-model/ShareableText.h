#pragma once

#include <QHashFunctions>
#include <QString>

// The item of the conversation's share sheet: a text, which is also its
// identity, so two items with the same text are the same item.
struct ShareableText
{
    QString text;

    const QString &id() const { return text; }

    friend bool operator==(const ShareableText &, const ShareableText &) = default;
};

inline size_t qHash(const ShareableText &item, size_t seed = 0)
{
    return qHash(item.text, seed);
}
