/*
 * Decides from the scheme, then from the host as written, whether an address may carry a secret;
 * names are not looked up, so over http only "localhost" and loopback literals pass.
 */
#include "secrets/SecretTransport.h"

#include <QHostAddress>
#include <QUrl>

namespace SecretTransport {

bool mayCarrySecret(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return true;
    if (scheme != u"http")
        return false;
    const QString host = url.host().toLower();
    if (host == u"localhost")
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace SecretTransport
