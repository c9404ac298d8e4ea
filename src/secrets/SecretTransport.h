#pragma once

class QUrl;

// Where a key, a token or a password may be sent: over https to any host, or
// over plain http only to this computer (127.0.0.0/8, ::1, "localhost"). An
// invalid address or one without a host never carries a secret.
namespace SecretTransport {

bool mayCarrySecret(const QUrl &url);

} // namespace SecretTransport
