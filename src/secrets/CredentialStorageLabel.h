#pragma once

#include <QFuture>
#include <QString>

#include <optional>

// Where the secret store keeps secrets on this computer, as the settings
// window shows it: "Keychain", "Local file (0600)" or "unavailable". The
// probe writes, reads back and deletes a test secret, which may wait on the
// Secret Service, so it runs on a worker thread, and only the first time
// anyone asks in the life of the process; every later caller gets the same
// answer. Callers on the window's thread continue with
// `label().then(context, ...)`.
class CredentialStorageLabel
{
public:
    static QFuture<QString> label();
    // The answer once the probe has finished; none before.
    static std::optional<QString> cached();
    // How many probes this process ran (tests).
    static int probeCount();
    // Forgets the answer, so the next caller probes again (tests only).
    static void resetForTesting();
};
