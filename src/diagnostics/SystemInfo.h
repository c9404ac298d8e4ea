#pragma once

#include <QString>

// What the About panel and the support mails say about this computer.
namespace SystemInfo {

inline constexpr auto ProductNamePath = "/sys/class/dmi/id/product_name";

// The system's own name and version, e.g. "Debian GNU/Linux 12 (bookworm)".
QString osName();
// The running kernel, e.g. "kernel 6.1.0-18-amd64".
QString osVersion();
// The host name.
QString deviceName();
// The machine's product name from the firmware tables; empty when the file
// is absent or unreadable. Read up to its first zero byte or line break, as
// UTF-8 with malformed sequences replaced.
QString hardwareModel(const QString &path = QString::fromLatin1(ProductNamePath));

} // namespace SystemInfo
