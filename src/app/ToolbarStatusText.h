#pragma once

#include <QString>

#include <optional>

class SettingsStore;

// The texts of the toolbar's provider status, usage badge and account menu,
// from the stores' values.
namespace ToolbarStatusText {

// "$%.4f".
QString cost(double usd);
// The short token count and " tok".
QString tokens(qint64 count);
// The decision model's line while it has used a token: "uxo 300", with
// " · $0.0123" when it cost at least $0.0001.
std::optional<QString> uxoLine(qint64 uxoTokens, double uxoCostUSD);
// "1.2k tok · $0.0100 this session".
QString sessionLine(qint64 tokens, double costUSD);
// The account menu's title and section header.
QString accountTitle(bool signedIn, const std::optional<QString> &email);
// The selected provider can be used: always on-device, a server address for
// the self-hosted ones, a stored key for the rest, as the keychain last
// answered (SettingsStore::keys(); not ready before its first answer).
bool providerReady(const SettingsStore &settings);

} // namespace ToolbarStatusText
