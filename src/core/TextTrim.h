#pragma once

#include <QString>
#include <QStringView>

// Trimming by a rule of which characters go: the one loop behind every trim
// whose set is not Qt's own (QString::trimmed() takes every Unicode space and
// line break, which is often more than the text's format allows).
namespace TextTrim {

// `text` without the characters `drop` picks at either end.
template<typename Drop>
QStringView trimmedView(QStringView text, Drop drop)
{
    while (!text.isEmpty() && drop(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && drop(text.back()))
        text.chop(1);
    return text;
}

template<typename Drop>
QString trimmed(const QString &text, Drop drop)
{
    const QStringView kept = trimmedView(QStringView(text), drop);
    return kept.size() == text.size() ? text : kept.toString();
}

// `text` without any of `characters` at either end.
QString trimmedOf(const QString &text, QStringView characters);

} // namespace TextTrim
