#pragma once

#include "config/SettingsTable.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

// What one model costs, in US dollars per million tokens, and its context
// size when the price file gives one.
struct ModelPrice
{
    double input = 0;
    double output = 0;
    double cacheRead = 0;
    std::optional<int> context;

    bool operator==(const ModelPrice &) const = default;
};

// The model price table: the built-in rows that ship with the program, and an
// overlay from the remote price file on the download host that wins wherever
// both know a model. The same mechanism keeps the remote agent-harness file,
// which only the agent runtime reads. The overlay and the harness are each
// replaced whole behind one lock, so a reader on any thread sees the old or
// the new value, never a mix. Every function is safe on any thread.
namespace Pricing {

using Table = QHash<QString, ModelPrice>;

// Standard defaults: the raw bodies of the last accepted files, and the
// address of the download host.
inline constexpr auto RemotePricesKey = SettingsTable::remotePrices.key();
inline constexpr auto RemoteHarnessKey = SettingsTable::remoteHarness.key();
inline constexpr auto DownloadHostKey = SettingsTable::downloadHost.key();
inline constexpr auto DefaultDownloadHost = SettingsTable::downloadHost.fallbackConstant();
inline constexpr auto PricePath = "/vantleagent/downloads/pricing.json";
inline constexpr auto HarnessPath = "/vantleagent/downloads/harness.json";
inline constexpr int RequestTimeoutMs = 8000;
// The largest answers taken: far above any real file, and a download host
// that sends more (or never stops) is cut off there.
inline constexpr qint64 MaxPriceFileBytes = 1024 * 1024;
inline constexpr qint64 MaxHarnessFileBytes = 4 * 1024 * 1024;

const Table &builtIn();

// The price of one model id: an exact row of the overlay, then of the
// built-in rows, then a row whose id begins with the requested id or the
// other way round, overlay first (the longest such id of a layer wins). An
// empty id has no price.
std::optional<ModelPrice> price(const QString &modelID);

// Every row, the overlay's replacing the built-in ones of the same id, as
// base64 of compact JSON: {"<id>": {"in", "out", "cache_read"[, "context"]}}.
// Empty when it could not be serialised.
QString agentPriceTableJSON();

// The last accepted harness file; none when none was ever stored.
std::optional<QByteArray> remoteHarness();
// The harness as the runtime's environment takes it: base64, or empty.
QString remoteHarnessBase64();

// Fetch the remote file and take it when it is good; silent to the caller in
// every outcome (an answer past its cap is logged), and a refused file never
// clears the one in use. Each blocks until done:
// run them on a worker thread.
void refreshRemotePrices();
void refreshRemoteHarness();

// The rows of a price file, or none when the file is not taken whole.
std::optional<Table> decodeRemoteFile(const QByteArray &body);
// The stored overlay; empty when nothing or nothing readable is stored.
Table loadRemote();

// The download host: the pinned test host, else the standard default.
QUrl downloadHost();
QUrl priceURL();
QUrl harnessURL();

// Tests: drop the in-memory overlay and harness so the next use reads them
// again from the defaults (a restart), shorten the time-out, and pin the
// download host for a whole test process.
void reloadForTesting();
void setRequestTimeoutForTesting(int ms);
void setDownloadHostForTesting(const QUrl &host);

} // namespace Pricing
