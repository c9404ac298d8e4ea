#include "platform/LegacyKeychain.h"

KeychainRead LegacyKeychain::read(const QString &)
{
    return {};
}

bool LegacyKeychain::add(const QString &, const QByteArray &)
{
    return false;
}

KeychainOutcome LegacyKeychain::remove(const QString &)
{
    return KeychainOutcome::NotFound;
}

QStringList LegacyKeychain::accounts()
{
    return {};
}
