#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The mail road to the support team: a mailto link that the user's mail
// client turns into a message the user sends there.
namespace SupportMail {
inline constexpr auto Address = "support@vantle.dev";
inline constexpr auto HelpCenter = "https://vantle.dev/help";
} // namespace SupportMail

// "mailto:<support address>?subject=…&body=…". Both values are
// percent-encoded whole (everything but the unreserved characters, line
// breaks as %0D%0A), so no text can add a recipient or another header.
// None when no link can be formed.
std::optional<QUrl> supportMailURL(const QString &subject, const QString &body);
