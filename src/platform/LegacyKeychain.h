#pragma once

#include "platform/KeychainBackend.h"

// The older, file-based keychain of the platform the program was first made
// for. Nothing like it exists here, so it holds nothing and takes nothing; the
// code that reads from it and moves its items away stays in place.
class LegacyKeychain : public KeychainBackend
{
public:
    KeychainRead read(const QString &account) override;
    bool add(const QString &account, const QByteArray &data) override;
    KeychainOutcome remove(const QString &account) override;
    QStringList accounts() override;
};
