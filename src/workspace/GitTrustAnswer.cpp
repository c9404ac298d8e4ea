#include "workspace/GitTrustAnswer.h"

namespace {

constexpr auto FolderKey = "folder";
constexpr auto TrustedKey = "trusted";

} // namespace

QJsonObject GitTrustAnswer::toJson() const
{
    return {{QLatin1String(FolderKey), folder}, {QLatin1String(TrustedKey), trusted}};
}

std::optional<GitTrustAnswer> GitTrustAnswer::fromJson(const QJsonObject &object)
{
    const QJsonValue folder = object.value(QLatin1String(FolderKey));
    const QJsonValue trusted = object.value(QLatin1String(TrustedKey));
    if (!folder.isString() || folder.toString().isEmpty() || !trusted.isBool())
        return std::nullopt;
    return GitTrustAnswer{folder.toString(), trusted.toBool()};
}
