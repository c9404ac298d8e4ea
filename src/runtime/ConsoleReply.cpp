/*
 * Builds console replies, joins them and judges their outcome. The judgement reads the reply's
 * plain text, so it has to follow the last append for later parts to count.
 */
#include "runtime/ConsoleReply.h"

#include "runtime/CardPage.h"

ConsoleReply ConsoleReply::card(const QString &page)
{
    ConsoleReply reply;
    reply.parts.append(ReplyPart::card(page));
    return reply;
}

ConsoleReply ConsoleReply::text(const QString &text)
{
    ConsoleReply reply;
    if (!text.isEmpty())
        reply.parts.append(ReplyPart::text(text));
    return reply;
}

ConsoleReply ConsoleReply::cleared()
{
    ConsoleReply reply;
    reply.clearScreen = true;
    return reply;
}

ConsoleReply &ConsoleReply::append(const ConsoleReply &more)
{
    // Only parts and effects are taken over; the flags, actions and error of `more` are left
    // behind.
    parts += more.parts;
    effects += more.effects;
    return *this;
}

void ConsoleReply::classifyOutcome()
{
    const QString lower = plainText().toLower();
    // `failed` is only raised here, never reset, and the paths of images or shared files cannot
    // raise it.
    failed = failed || error.has_value() || lower.contains(QLatin1String("api error"))
             || lower.contains(QLatin1String("api call failed")) || lower.contains(QLatin1String("build failed"))
             || lower.contains(QStringLiteral("✗"));
}

QString ConsoleReply::plainText() const
{
    QStringList lines;
    for (const ReplyPart &part : parts) {
        if (part.kind == ReplyPart::Kind::card)
            lines.append(plainTextFromHTML(part.content));
        else if (part.kind == ReplyPart::Kind::text)
            lines.append(part.content);
    }
    // A card without text would otherwise leave a blank line.
    lines.removeAll(QString());
    return lines.join(u'\n');
}
