#include "config/BrowserGuardrails.h"
#include "config/SettingsTable.h"
#include "core/TextBlanks.h"

#include <QRegularExpression>

namespace {
// The INI file keeps a one-entry list as plain text; anything else is no list.
QStringList storedList(const UserDefaults &defaults, const SettingKey<QVariant> &setting)
{
    const QVariant value = setting.stored(defaults).value_or(QVariant());
    const int type = value.metaType().id();
    if (type == QMetaType::QStringList || type == QMetaType::QString)
        return value.toStringList();
    if (type == QMetaType::QVariantList) {
        QStringList list;
        for (const QVariant &item : value.toList()) {
            if (item.metaType().id() != QMetaType::QString)
                return {};
            list.append(item.toString());
        }
        return list;
    }
    return {};
}
} // namespace

BrowserGuardrails::BrowserGuardrails(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_denylist(storedList(defaults, SettingsTable::guardrailsDenylist))
    , m_allowlist(storedList(defaults, SettingsTable::guardrailsAllowlist))
    , m_allowlistEnabled(SettingsTable::guardrailsAllowlistEnabled.value(defaults))
    , m_heuristicsEnabled(SettingsTable::guardrailsHeuristics.value(defaults))
{
}

void BrowserGuardrails::setDenylist(const QStringList &list)
{
    if (list == m_denylist)
        return;
    m_denylist = list;
    SettingsTable::guardrailsDenylist.write(m_defaults, list);
    emit denylistChanged();
}

void BrowserGuardrails::setAllowlist(const QStringList &list)
{
    if (list == m_allowlist)
        return;
    m_allowlist = list;
    SettingsTable::guardrailsAllowlist.write(m_defaults, list);
    emit allowlistChanged();
}

void BrowserGuardrails::setAllowlistEnabled(bool enabled)
{
    if (enabled == m_allowlistEnabled)
        return;
    m_allowlistEnabled = enabled;
    SettingsTable::guardrailsAllowlistEnabled.write(m_defaults, enabled);
    emit allowlistEnabledChanged();
}

void BrowserGuardrails::setHeuristicsEnabled(bool enabled)
{
    if (enabled == m_heuristicsEnabled)
        return;
    m_heuristicsEnabled = enabled;
    SettingsTable::guardrailsHeuristics.write(m_defaults, enabled);
    emit heuristicsEnabledChanged();
}

std::optional<QStringList> BrowserGuardrails::withEntry(const QStringList &list, const QString &typed)
{
    const QString entry = normalizedEntry(typed);
    if (entry.isEmpty() || list.contains(entry))
        return std::nullopt;
    return list + QStringList{entry};
}

QStringList BrowserGuardrails::without(const QStringList &list, const QList<int> &rows)
{
    QStringList kept;
    for (int i = 0; i < list.size(); ++i) {
        if (!rows.contains(i))
            kept.append(list.at(i));
    }
    return kept;
}

bool BrowserGuardrails::addDenyEntry(const QString &typed)
{
    const auto list = withEntry(m_denylist, typed);
    if (list)
        setDenylist(*list);
    return list.has_value();
}

bool BrowserGuardrails::addAllowEntry(const QString &typed)
{
    const auto list = withEntry(m_allowlist, typed);
    if (list)
        setAllowlist(*list);
    return list.has_value();
}

void BrowserGuardrails::removeDenyEntries(const QList<int> &rows)
{
    setDenylist(without(m_denylist, rows));
}

void BrowserGuardrails::removeAllowEntries(const QList<int> &rows)
{
    setAllowlist(without(m_allowlist, rows));
}

QString BrowserGuardrails::normalizedEntry(const QString &typed)
{
    return TextBlanks::trimmedSpacesAndTabs(typed).toLower();
}

std::optional<QString> BrowserGuardrails::firstMatch(const QStringList &entries, const QString &host)
{
    for (const QString &stored : entries) {
        const QString entry = normalizedEntry(stored);
        if (entry.isEmpty())
            continue;
        if (host == entry || host.endsWith(QLatin1Char('.') + entry))
            return stored;
    }
    return std::nullopt;
}

std::optional<BrowserBlockReason> BrowserGuardrails::check(const QUrl &url) const
{
    const QString scheme = url.scheme();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    // The ASCII form: a lookalike name shows as the punycode it really is.
    const QString host = url.host(QUrl::EncodeUnicode).toLower();
    if (host.isEmpty())
        return std::nullopt;
    static const QStringList local{QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), QStringLiteral("::1"),
                                   QStringLiteral("[::1]")};
    if (local.contains(host))
        return std::nullopt;
    if (const auto entry = firstMatch(m_denylist, host))
        return BrowserBlockReason::denylisted(*entry);
    if (m_allowlistEnabled && !firstMatch(m_allowlist, host))
        return BrowserBlockReason::notAllowlisted();
    if (m_heuristicsEnabled) {
        if (const auto finding = suspiciousReason(host, url))
            return BrowserBlockReason::suspiciousPattern(*finding);
    }
    return std::nullopt;
}

std::optional<QString> BrowserGuardrails::suspiciousReason(const QString &host, const QUrl &url)
{
    static const QRegularExpression rawIP(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (rawIP.match(host).hasMatch())
        return QStringLiteral("raw IP address instead of a domain name");
    if (host.startsWith(QLatin1String("xn--")) || host.contains(QLatin1String(".xn--")))
        return QStringLiteral("punycode domain — often used to impersonate a real site with lookalike characters");
    if (!url.userName().isEmpty() || !url.password().isEmpty())
        return QStringLiteral("URL has credentials embedded before the real domain — a common phishing trick");
    return std::nullopt;
}
