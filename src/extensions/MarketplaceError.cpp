/*
 * Turns the error's kind into the sentence shown to the user, using only the fields that belong to
 * that kind.
 */
#include "extensions/MarketplaceError.h"

QString MarketplaceError::description() const
{
    switch (kind) {
    case Kind::reader:
        return readerError.description();
    case Kind::pluginNotFound:
        return QStringLiteral("No plugin named \"") + requested + QStringLiteral("\" in this marketplace. Available: ")
               + (available.isEmpty() ? QStringLiteral("(none)") : available.join(QStringLiteral(", "))) + u'.';
    // Leaves the switch for the text below, which also is the default error's.
    case Kind::noManifest:
        break;
    }
    return QStringLiteral("No .claude-plugin/marketplace.json found in this repo — it isn't a plugin marketplace.");
}
