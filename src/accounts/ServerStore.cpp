/*
 * Holds a web address and a reload counter, both announced by signals; setURL and webURL share the
 * isWebURL test, so both accept the same addresses.
 */
#include "accounts/ServerStore.h"

#include "core/AssignIfChanged.h"

void ServerStore::setURL(const std::optional<QUrl> &url)
{
    std::optional<QUrl> kept = url && isWebURL(*url) ? url : std::nullopt;
    if (assignIfChanged(m_url, std::move(kept)))
        emit urlChanged();
}

void ServerStore::bumpReloadToken()
{
    ++m_reloadToken;
    emit reloadTokenChanged();
}

std::optional<QUrl> ServerStore::webURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return isWebURL(url) ? std::optional(url) : std::nullopt;
}

bool ServerStore::isWebURL(const QUrl &url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}

// Emits neither signal, so bound views are not told of the reset.
void ServerStore::resetForTesting()
{
    m_url.reset();
    m_reloadToken = 0;
}
