#include "conversation-model/PromptAttachment.h"

#include <QTextBoundaryFinder>

namespace {

// The index just past the first `count` user-perceived characters, or -1 when
// the text has no more than that many.
qsizetype endOfFirstCharacters(const QString &text, int count)
{
    if (text.size() <= count)
        return -1; // fewer code units than the cap: no more characters either
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return finder.position() < text.size() ? finder.position() : -1;
    }
    return -1;
}

} // namespace

PromptAttachment PromptAttachment::make(const QString &name, const QString &text, int maxChars)
{
    const qsizetype end = endOfFirstCharacters(text, maxChars);
    const bool cut = end >= 0;
    return PromptAttachment{QUuid::createUuid(), name, cut ? text.left(end) : text, cut};
}

QJsonObject PromptAttachment::toJson() const
{
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("name"), name},
            {QStringLiteral("content"), content},
            {QStringLiteral("truncated"), truncated}};
}
