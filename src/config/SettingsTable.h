#pragma once

#include "config/RelaySession.h"
#include "config/Setting.h"
#include "core/AppLog.h"

// The settings read and written outside the settings store, one row each:
// the key in the standard defaults and the value it reads as when missing.
// Code outside config reaches these values only through a row.
namespace SettingsTable {

// The devices pages.
inline constexpr SettingKey<QString> iosProjectPath{"ios.projectPath"};
inline constexpr SettingKey<QString> iosTeamID{"ios.teamID"};
inline constexpr SettingKey<QString> simulatorID{"sim.udid"};
inline constexpr SettingKey<QString> devicesTab{"devices.tab"};

// The code and notebook editors share the switch.
inline constexpr SettingKey<bool> editorAutoSave{"editor.autoSave", false};

// What the on-device model host loads; the settings store writes these.
inline constexpr SettingKey<QString> edgeModel{"settings.model.edge"};
inline constexpr SettingKey<bool> autocompleteEnabled{"settings.autocompleteEnabled", false};
inline constexpr SettingKey<QString> autocompleteModel{"settings.edge.autocompleteModel"};

// The support addresses, read at every use; the settings store writes these.
inline constexpr SettingKey<QString> supportEmail{"support.email", "support@vantleagent.app"};
inline constexpr SettingKey<QString> helpCenterURL{"support.helpCenterURL", "https://vantle.dev/help"};

// The relay session and the laptop connection (the tokens live in the secret store).
inline constexpr SettingKey<QString> relayUrl{RelayKeys::Url};
inline constexpr SettingKey<QString> relayEmail{RelayKeys::Email};
inline constexpr SettingKey<QString> relayHostId{RelayKeys::HostId};
inline constexpr SettingKey<QString> relayHostName{RelayKeys::HostName};
inline constexpr SettingKey<QString> remoteUrl{RelayKeys::RemoteUrl};
inline constexpr SettingKey<QString> remoteWorkspace{RelayKeys::RemoteWorkspace};
inline constexpr SettingKey<bool> remoteAgentMode{RelayKeys::RemoteAgentMode, false};
inline constexpr SettingKey<bool> remoteWatch{RelayKeys::RemoteWatch, false};
inline constexpr SettingKey<QString> remoteSimulatorDevice{RelayKeys::SimulatorDevice};

// The main window's panes and the file browser.
inline constexpr SettingKey<double> panelWidth{"mac.panelWidth", 300};
inline constexpr SettingKey<double> terminalHeight{"mac.terminalHeight", 220};
inline constexpr SettingKey<bool> filesShowHidden{"files.showHidden", false};
inline constexpr SettingKey<bool> filesContextTipSeen{"files.contextTipSeen", false};

// The settings pages' folded sections and the log switch.
inline constexpr SettingKey<bool> pricingShown{"settings.showPricing", false};
inline constexpr SettingKey<bool> statusShown{"settings.showStatus", false};
inline constexpr SettingKey<bool> loggingEnabled{LoggingEnabledKey, true};

// Where the program fetches from; tests and self-hosting point them elsewhere.
inline constexpr SettingKey<QString> makerWebsite{"app.websiteURL", "https://vantleagent.app"};
inline constexpr SettingKey<QString> appDownloadBase{"downloads.appBase", "https://vantle.dev/"};
inline constexpr SettingKey<QString> appPackagePath{"downloads.appPackagePath",
                                                    "downloads/vantle-agent-linux-x86_64.tar.gz"};
inline constexpr SettingKey<QString> downloadHost{"downloads.host", "https://downloads.quorin.com"};
inline constexpr SettingKey<QString> legalBaseURL{"legal.baseURL"};
inline constexpr SettingKey<QString> huggingFaceBase{"edge.huggingFace.base", "https://huggingface.co"};
// Empty or blank: the official registry.
inline constexpr SettingKey<QString> mcpRegistryBase{"mcp.registryBaseURL"};

// Which server a project's stored database password belongs to, per profile name.
inline constexpr SettingTextFamily databaseBinding{"db.binding."};

// The browser's guardrails: a list is kept as a string list.
inline constexpr SettingKey<QVariant> guardrailsDenylist{"guardrails.denylist"};
inline constexpr SettingKey<QVariant> guardrailsAllowlist{"guardrails.allowlist"};
inline constexpr SettingKey<bool> guardrailsAllowlistEnabled{"guardrails.allowlistEnabled", false};
inline constexpr SettingKey<bool> guardrailsHeuristics{"guardrails.heuristicsEnabled", true};

// Lists fetched from the download host and state kept across launches.
inline constexpr SettingKey<QByteArray> remotePrices{"pricing.remote.v1"};
inline constexpr SettingKey<QByteArray> remoteHarness{"harness.remote.v1"};
inline constexpr SettingKey<QByteArray> remoteEdgeModels{"edge.models.remote.v1"};
inline constexpr SettingKey<QVariant> edgeDownloadResumeData{"edge.downloader.resumeData.v1"};
// The link each model file downloaded from a pasted link came from (id → link).
inline constexpr SettingKey<QVariant> edgeCustomLinks{"edge.downloader.customLinks.v1"};
inline constexpr SettingKey<QByteArray> pendingCrash{"crash.pending.json"};

} // namespace SettingsTable
