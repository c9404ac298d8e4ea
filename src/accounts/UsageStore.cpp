/*
 * Keeps four running totals in memory, mirrors them in the account's defaults suite and extracts
 * usage lines from printed output. parseMarkers splits a text into kept lines and usage records
 * without touching the totals; record then books each one through addUsage or addUxoUsage, and
 * consumeMarkers does both in turn. The totals are loaded at construction and again after a scope
 * change, which replaces what memory held.
 */
#include "accounts/UsageStore.h"

#include "config/AccountScope.h"
#include "core/TextBlanks.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// A JSON number with a whole value (10 and 10.0, not 10.5); anything else 0.
// One past what qint64 holds is clamped, since converting it would be undefined.
qint64 integralField(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number)
        return 0;
    // The largest qint64 has no exact double, but 2^63 has, so the upper test is >= against it.
    // -2^63 itself fits and goes on to the plain cast.
    constexpr double Limit = 9223372036854775808.0; // 2^63
    if (number >= Limit)
        return std::numeric_limits<qint64>::max();
    if (number < -Limit)
        return std::numeric_limits<qint64>::min();
    return qint64(number);
}

double numberField(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? value.toDouble() : 0.0;
}

// Totals saturate instead of wrapping: a runaway count must not turn negative.
qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Only operands of the same sign can overflow, so b's sign picks the end to stop at.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

std::optional<QJsonObject> usageObject(const QString &rest)
{
    const QJsonDocument document = QJsonDocument::fromJson(TextBlanks::trimmed(rest).toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace

// 999 stays "999", 1500 gives "1.5k" and 2345678 gives "2.35M". The unit is chosen before
// rounding, so 999999 shows as "1000.0k". Negative counts print in full.
QString formatTokenCount(qint64 count)
{
    if (count >= 1'000'000)
        return QString::asprintf("%.2fM", double(count) / 1'000'000.0);
    if (count >= 1000)
        return QString::asprintf("%.1fk", double(count) / 1000.0);
    return QString::number(count);
}

UsageStore::UsageStore(AccountScope &scope, QObject *parent)
    : QObject(parent)
{
    load();
    // Queued, so the reload runs from the event loop instead of inside the call that emitted the
    // change.
    connect(&scope, &AccountScope::accountScopeChanged, this, &UsageStore::reloadForScope, Qt::QueuedConnection);
}

void UsageStore::load()
{
    // The suite is fetched anew here and in both add operations, never kept, because it belongs to
    // whichever scope is active.
    UserDefaults &suite = scopedDefaults();
    m_totalTokens = suite.value(QString::fromLatin1(kTok), 0).toLongLong();
    m_totalCostUSD = suite.value(QString::fromLatin1(kCost), 0.0).toDouble();
    m_uxoTokens = suite.value(QString::fromLatin1(kUxoTok), 0).toLongLong();
    m_uxoCostUSD = suite.value(QString::fromLatin1(kUxoCost), 0.0).toDouble();
}

// Emits all four signals even when a total is the same in both scopes. Nothing is written back.
void UsageStore::reloadForScope()
{
    load();
    emit totalTokensChanged(m_totalTokens);
    emit totalCostUSDChanged(m_totalCostUSD);
    emit uxoTokensChanged(m_uxoTokens);
    emit uxoCostUSDChanged(m_uxoCostUSD);
}

// The members change first, then the signals go out, then the suite is written. A directly
// connected slot must therefore read the getters, as the suite still holds the old totals.
void UsageStore::addUsage(qint64 tokens, double cost)
{
    m_totalTokens = saturatingAdd(m_totalTokens, tokens);
    m_totalCostUSD += cost;
    emit totalTokensChanged(m_totalTokens);
    emit totalCostUSDChanged(m_totalCostUSD);
    UserDefaults &suite = scopedDefaults();
    suite.setValue(QString::fromLatin1(kTok), m_totalTokens);
    suite.setValue(QString::fromLatin1(kCost), m_totalCostUSD);
}

void UsageStore::addUxoUsage(qint64 tokens, double cost)
{
    m_uxoTokens = saturatingAdd(m_uxoTokens, tokens);
    m_uxoCostUSD += cost;
    emit uxoTokensChanged(m_uxoTokens);
    emit uxoCostUSDChanged(m_uxoCostUSD);
    UserDefaults &suite = scopedDefaults();
    suite.setValue(QString::fromLatin1(kUxoTok), m_uxoTokens);
    suite.setValue(QString::fromLatin1(kUxoCost), m_uxoCostUSD);
}

qint64 UsageStore::tokensOf(const QJsonObject &usage)
{
    return saturatingAdd(integralField(usage, "input_tokens"), integralField(usage, "output_tokens"));
}

// For the lines "a", "@@USAGE@@ {"input_tokens":3,"output_tokens":4}" and "b", the text becomes
// "a" and "b" with one usage of 7 tokens at cost 0. Blanks before a marker are allowed.
UsageStore::Parsed UsageStore::parseMarkers(const QString &text)
{
    const QString usage = QString::fromLatin1(UsageMarker);
    const QString uxoUsage = QString::fromLatin1(UxoUsageMarker);
    Parsed parsed;
    QStringList kept;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = TextBlanks::trimmed(line);
        if (trimmed.startsWith(usage)) {
            // A marker line whose rest is not a JSON object adds no usage, yet it is still dropped
            // from the text. The two markers name their cost field differently.
            if (const auto object = usageObject(trimmed.mid(usage.size())))
                parsed.usages.append({false, tokensOf(*object), numberField(*object, "iteration_cost_usd")});
        } else if (trimmed.startsWith(uxoUsage)) {
            if (const auto object = usageObject(trimmed.mid(uxoUsage.size())))
                parsed.usages.append({true, tokensOf(*object), numberField(*object, "cost_usd")});
        } else {
            // The untrimmed line is kept, so indentation survives; a final line feed survives too,
            // since split yields an empty last part.
            kept.append(line);
        }
    }
    parsed.text = kept.join(u'\n');
    return parsed;
}

void UsageStore::record(const QList<Usage> &usages)
{
    // Each record signals and saves on its own, so a long list means as many writes to the suite.
    for (const Usage &usage : usages) {
        if (usage.decisionModel)
            addUxoUsage(usage.tokens, usage.cost);
        else
            addUsage(usage.tokens, usage.cost);
    }
}

QString UsageStore::consumeMarkers(const QString &text)
{
    Parsed parsed = parseMarkers(text);
    record(parsed.usages);
    return parsed.text;
}

std::optional<QString> UsageStore::costLabel() const
{
    // Written as a negation so that a NaN total gives no label either. 0.00005 gives "<$0.0001"
    // and 1.23456 gives "$1.2346".
    if (!(m_totalCostUSD > 0))
        return std::nullopt;
    if (m_totalCostUSD < 0.0001)
        return QStringLiteral("<$0.0001");
    return QString::asprintf("$%.4f", m_totalCostUSD);
}
