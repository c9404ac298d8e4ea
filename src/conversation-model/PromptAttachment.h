#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QUuid>

// A file whose text goes with the next request.
struct PromptAttachment
{
    static constexpr int MaxChars = 200000;

    QUuid id;
    QString name;
    QString content;
    bool truncated = false;

    // Keeps the first `maxChars` characters of `text` and marks the cut.
    static PromptAttachment make(const QString &name, const QString &text, int maxChars = MaxChars);

    friend bool operator==(const PromptAttachment &, const PromptAttachment &) = default;
    QJsonObject toJson() const;
};

Q_DECLARE_METATYPE(PromptAttachment)
