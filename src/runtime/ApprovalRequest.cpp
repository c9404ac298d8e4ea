/*
 * Turns an approval request into JSON: an optional text that is unset gets no key at all, and
 * `truncated` is not written.
 */
#include "runtime/ApprovalRequest.h"

QJsonObject ApprovalRequest::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}};
    const auto put = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    put("path", path);
    put("note", note);
    put("subdir", subdir);
    put("cmd", cmd);
    return object;
}
