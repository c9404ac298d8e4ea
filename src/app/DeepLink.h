#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The area of the app that a deep link names.
enum class DeepLinkTarget { conversation, preview, design, files, settings, notebook };

inline constexpr auto AppURLScheme = "vantleagent";

// The maker's web domain that web-form links ("https://<domain>/open/<word>") live on.
QString makerWebDomain();
// The maker's web site (home page of the Help menu's pages).
QString makerWebsite();

// Which area `url` names: the app scheme with the word as host (or first path
// component), or a web link on the maker's domain whose path has an "open"
// component and ends in the word. None for anything else.
std::optional<DeepLinkTarget> parseDeepLink(const QUrl &url);

// The router tab a target selects (notebook shows the files tab).
int tabForDeepLink(DeepLinkTarget target);
