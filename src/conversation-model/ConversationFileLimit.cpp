#include "conversation-model/ConversationFileLimit.h"

#include <QStringList>

#include <algorithm>

QString ConversationFileLimit::sizeText(qint64 bytes)
{
    constexpr qint64 MiB = 1024 * 1024;
    if (bytes >= MiB)
        return QString::number(bytes / MiB) + QStringLiteral(" MB");
    return QString::number(std::max<qint64>(1, bytes / 1024)) + QStringLiteral(" KB");
}

QString ConversationFileLimit::textNote(qint64 maxBytes)
{
    return QStringLiteral("\n… (cut here when the chat was saved: a saved chat keeps at most %1)")
        .arg(sizeText(maxBytes));
}

QString ConversationFileLimit::pageNote(qint64 maxBytes)
{
    return QStringLiteral("<p><em>… (cut here when the chat was saved: a saved chat keeps at most %1)</em></p>")
        .arg(sizeText(maxBytes));
}

QString ConversationFileLimit::leftOutNote(qsizetype lines, qint64 maxBytes)
{
    return QStringLiteral("… (%1 earlier lines were left out when the chat was saved: a saved chat keeps at most %2)")
        .arg(lines)
        .arg(sizeText(maxBytes));
}

QString ConversationFileLimit::cutPage(const QString &page, qsizetype units)
{
    QString kept = page.left(units);
    static const QStringList rawText{QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title"),
                                     QStringLiteral("textarea")};
    // Each backing out can uncover another open construct before it.
    for (bool changed = true; changed;) {
        changed = false;
        const qsizetype tag = kept.lastIndexOf(u'<');
        if (tag >= 0 && kept.indexOf(u'>', tag) < 0) {
            kept.truncate(tag);
            changed = true;
        }
        const qsizetype comment = kept.lastIndexOf(QLatin1String("<!--"));
        if (comment >= 0 && kept.indexOf(QLatin1String("-->"), comment + 4) < 0) {
            kept.truncate(comment);
            changed = true;
        }
        for (const QString &name : rawText) {
            const qsizetype open = kept.lastIndexOf(u'<' + name, -1, Qt::CaseInsensitive);
            if (open >= 0 && kept.indexOf(QStringLiteral("</") + name, open, Qt::CaseInsensitive) < 0) {
                kept.truncate(open);
                changed = true;
            }
        }
    }
    return kept;
}

QList<ConversationFileLimit::Field> ConversationFileLimit::fieldsOf(const SavedConversation &conversation)
{
    QList<Field> fields;
    for (qsizetype i = 0; i < conversation.lines.size(); ++i) {
        const StoredLine &line = conversation.lines[i];
        fields.append({i, false, SavedConversation::stringSize(line.text)});
        if (line.html)
            fields.append({i, true, SavedConversation::stringSize(*line.html)});
    }
    return fields;
}

qint64 ConversationFileLimit::commonLength(const QList<Field> &fields, qint64 excess)
{
    const auto saved = [&](qint64 length) {
        qint64 sum = 0;
        for (const Field &field : fields)
            sum += std::max<qint64>(0, field.size - length);
        return sum;
    };
    qint64 low = SmallestField;
    qint64 high = SmallestField;
    for (const Field &field : fields)
        high = std::max(high, field.size);
    if (saved(low) < excess)
        return SmallestField;
    while (low < high) {
        const qint64 middle = low + (high - low + 1) / 2;
        if (saved(middle) >= excess)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void ConversationFileLimit::cutField(StoredLine &line, bool page, qint64 length, qint64 maxBytes)
{
    QString &value = page ? *line.html : line.text;
    const QString note = page ? pageNote(maxBytes) : textNote(maxBytes);
    const qint64 room = std::max<qint64>(0, length - SavedConversation::stringSize(note));
    const qsizetype units = SavedConversation::prefixWithin(value, room);
    value = (page ? cutPage(value, units) : value.left(units)) + note;
}

void ConversationFileLimit::leaveOutOldest(SavedConversation &conversation, qint64 maxBytes)
{
    qint64 total = conversation.encodedSize();
    qsizetype dropped = 0;
    // Room for the note line, whose count has at most as many digits as the line count.
    const qint64 noteSize = SavedConversation::lineSize(StoredLine{leftOutNote(conversation.lines.size(), maxBytes),
                                                                   QStringLiteral("info"), std::nullopt})
                            + 2;
    while (dropped < conversation.lines.size() && total + noteSize > maxBytes) {
        total -= SavedConversation::lineSize(conversation.lines[dropped]) + 2;
        ++dropped;
    }
    if (dropped == 0)
        return;
    conversation.lines.remove(0, dropped);
    conversation.lines.prepend(StoredLine{leftOutNote(dropped, maxBytes), QStringLiteral("info"), std::nullopt});
}

bool ConversationFileLimit::fit(SavedConversation &conversation, qint64 maxBytes)
{
    const qint64 total = conversation.encodedSize();
    if (total <= maxBytes)
        return false;
    const QList<Field> fields = fieldsOf(conversation);
    const qint64 length = commonLength(fields, total - maxBytes);
    for (const Field &field : fields) {
        if (field.size > length)
            cutField(conversation.lines[field.line], field.page, length, maxBytes);
    }
    if (conversation.encodedSize() > maxBytes)
        leaveOutOldest(conversation, maxBytes);
    return true;
}
