#pragma once

#include "config/SettingsTable.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// One of the two legal documents the app carries, with its title, its
// markdown text and its page on the maker's web site.
enum class LegalDocument { privacy, terms };

namespace Legal {

// Standard defaults: the folder of the legal pages (ending in "/"). The
// support mail address that ends both documents is the support mail's own.
inline constexpr auto BaseURLKey = SettingsTable::legalBaseURL.key();
inline constexpr auto DefaultBaseURL = "https://vantleagent.app/legal/";
inline constexpr auto EffectiveDate = "7 June 2026";

QList<LegalDocument> allDocuments();
QString rawValue(LegalDocument document);
std::optional<LegalDocument> fromRaw(const QString &raw);
QString title(LegalDocument document);
QString fileName(LegalDocument document);

// The folder setting when it is an http(s) address (a missing "/" added),
// else the default folder.
QUrl baseURL();
QUrl onlineURL(LegalDocument document);
QString supportEmail();

// The effective-date line, a blank line, the body and the support address in
// bold. Built on first use and kept (the address is read then).
QString markdown(LegalDocument document);
// The same from a given address, built afresh (tests).
QString markdown(LegalDocument document, const QString &supportEmail);

} // namespace Legal
