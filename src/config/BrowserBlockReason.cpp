#include "config/BrowserBlockReason.h"

QString BrowserBlockReason::message() const
{
    switch (kind) {
    case Kind::denylisted:
        return detail + QStringLiteral(" is on your blocked-sites list.");
    case Kind::suspiciousPattern:
        return QStringLiteral("This looks unsafe: ") + detail + QLatin1Char('.');
    case Kind::notAllowlisted:
        break;
    }
    return QStringLiteral("Only allowlisted sites can be opened while the allowlist is active.");
}
