#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The mail road to the support team: a mailto link that the user's mail
// client turns into a message the user sends there. Both addresses are
// settings ("support.email", "support.helpCenterURL"), read at every call.
namespace SupportMail {
// The stored address when it is one plain address (nothing a mailto link
// would read as a header or another recipient), else the default.
QString address();
// The stored page when it is an http(s) address with a host, else the default.
QUrl helpCenter();
} // namespace SupportMail

// What ends every support mail: a dash line, the product with its build and
// this system's name and version ("\n\n—\nVantleAgent 1.0 (1)\n<system>, kernel <version>").
QString supportMailFooter();

// The feedback mail: the footer alone, room above it for the user's words.
std::optional<QUrl> feedbackMailURL();

// "mailto:<support address>?subject=…&body=…". Both values are
// percent-encoded whole (everything but the unreserved characters, line
// breaks as %0D%0A), so no text can add a recipient or another header.
// None when no link can be formed.
std::optional<QUrl> supportMailURL(const QString &subject, const QString &body);

// Hands a mailto link to the user's mail program; false when the desktop
// has none, so that nobody is told a mail opened that never did.
bool openMailLink(const QUrl &link);
