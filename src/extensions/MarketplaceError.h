#pragma once

#include "extensions/InstallError.h"

#include <QString>
#include <QStringList>

// Why a plugin could not be resolved in a marketplace: the reader's own
// error, a missing or unusable manifest, or an unknown plugin name.
struct MarketplaceError
{
    enum class Kind { reader, pluginNotFound, noManifest };

    Kind kind = Kind::noManifest;
    InstallError readerError; // for reader
    QString requested; // for pluginNotFound
    QStringList available; // for pluginNotFound

    friend bool operator==(const MarketplaceError &, const MarketplaceError &) = default;

    static MarketplaceError fromReader(const InstallError &error) { return {Kind::reader, error, {}, {}}; }
    static MarketplaceError noManifest() { return {}; }
    static MarketplaceError pluginNotFound(const QString &name, const QStringList &names)
    {
        return {Kind::pluginNotFound, {}, name, names};
    }

    QString description() const;
};
