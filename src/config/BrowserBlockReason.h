#pragma once

#include <QString>

// Why the browser guard stopped a navigation, and the sentence the blocked
// page shows for it.
struct BrowserBlockReason
{
    enum class Kind { denylisted, suspiciousPattern, notAllowlisted };

    Kind kind = Kind::notAllowlisted;
    // The blocked-sites entry as stored (denylisted), or the finding of the
    // heuristic that fired (suspiciousPattern); empty for notAllowlisted.
    QString detail;

    static BrowserBlockReason denylisted(const QString &entry) { return {Kind::denylisted, entry}; }
    static BrowserBlockReason suspiciousPattern(const QString &text) { return {Kind::suspiciousPattern, text}; }
    static BrowserBlockReason notAllowlisted() { return {Kind::notAllowlisted, {}}; }

    QString message() const;
    // Only a heuristic's finding may be overridden by the user.
    bool allowsContinue() const { return kind == Kind::suspiciousPattern; }

    bool operator==(const BrowserBlockReason &) const = default;
};
