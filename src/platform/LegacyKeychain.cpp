#include "platform/LegacyKeychain.h"

std::optional<QByteArray> LegacyKeychain::read(const QString &)
{
    return std::nullopt;
}

bool LegacyKeychain::add(const QString &, const QByteArray &)
{
    return false;
}

bool LegacyKeychain::remove(const QString &)
{
    return false;
}

QStringList LegacyKeychain::accounts()
{
    return {};
}
