#include "core/AccountStore.h"

#include "core/RelaySession.h"
#include "platform/UserDefaults.h"

AccountStore &AccountStore::shared()
{
    static AccountStore *store = new AccountStore;
    return *store;
}

AccountStore::AccountStore()
{
    load();
}

void AccountStore::load()
{
    m_isSignedIn = isRelaySignedIn();
    m_skipped = UserDefaults::standard().value(QString::fromLatin1(kSkipped), false).toBool();
}

void AccountStore::setSkipped(bool skipped)
{
    UserDefaults::standard().setValue(QString::fromLatin1(kSkipped), skipped);
    if (m_skipped == skipped)
        return;
    m_skipped = skipped;
    emit skippedChanged();
}

void AccountStore::reloadForTesting()
{
    load();
    emit isSignedInChanged();
    emit skippedChanged();
}
