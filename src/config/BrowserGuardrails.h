#pragma once

#include "config/BrowserBlockReason.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

class UserDefaults;

// The in-app browser's guard: before every navigation it answers whether a
// URL may open, from the user's blocked and allowed sites, a strict allowlist
// mode and three on-device checks for phishing-shaped URLs. No network, no
// files: check() only reads the values in memory, so it is cheap enough for
// every request, frames included. Kept in the standard suite (shared by every
// account); every change is written at once. Main thread only.
class BrowserGuardrails : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList denylist READ denylist WRITE setDenylist NOTIFY denylistChanged)
    Q_PROPERTY(QStringList allowlist READ allowlist WRITE setAllowlist NOTIFY allowlistChanged)
    Q_PROPERTY(bool allowlistEnabled READ allowlistEnabled WRITE setAllowlistEnabled NOTIFY allowlistEnabledChanged)
    Q_PROPERTY(bool heuristicsEnabled READ heuristicsEnabled WRITE setHeuristicsEnabled NOTIFY heuristicsEnabledChanged)

public:
    // Loads from `defaults` (the standard suite, which outlives the guard).
    // The program makes one (AppServices) and hands it to the browser and its
    // settings page; tests that restart the store make another.
    explicit BrowserGuardrails(UserDefaults &defaults, QObject *parent = nullptr);

    QStringList denylist() const { return m_denylist; }
    void setDenylist(const QStringList &list);
    QStringList allowlist() const { return m_allowlist; }
    void setAllowlist(const QStringList &list);
    bool allowlistEnabled() const { return m_allowlistEnabled; }
    void setAllowlistEnabled(bool enabled);
    bool heuristicsEnabled() const { return m_heuristicsEnabled; }
    void setHeuristicsEnabled(bool enabled);

    // The settings page's list actions. Adding stores the typed text trimmed
    // and lower-cased at the end of the list; empty text or an entry already
    // there changes nothing and returns false (the field keeps its text).
    bool addDenyEntry(const QString &typed);
    bool addAllowEntry(const QString &typed);
    // Removes the entries at `rows` (out-of-range rows are ignored).
    void removeDenyEntries(const QList<int> &rows);
    void removeAllowEntries(const QList<int> &rows);

    // None: the URL may open.
    std::optional<BrowserBlockReason> check(const QUrl &url) const;
    // The finding of the first heuristic that fires; `host` in lower case.
    static std::optional<QString> suspiciousReason(const QString &host, const QUrl &url);

    // An entry as typed becomes what is stored: trimmed of blanks and tabs, lower-cased.
    static QString normalizedEntry(const QString &typed);

signals:
    void denylistChanged();
    void allowlistChanged();
    void allowlistEnabledChanged();
    void heuristicsEnabledChanged();

private:
    static std::optional<QStringList> withEntry(const QStringList &list, const QString &typed);
    static QStringList without(const QStringList &list, const QList<int> &rows);
    // The first entry standing for `host` or one of its parent domains.
    static std::optional<QString> firstMatch(const QStringList &entries, const QString &host);

    UserDefaults &m_defaults;
    QStringList m_denylist;
    QStringList m_allowlist;
    bool m_allowlistEnabled = false;
    bool m_heuristicsEnabled = true;
};
