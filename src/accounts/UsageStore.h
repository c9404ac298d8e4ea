#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The one display rule for token counts: "%.2fM" from a million on, "%.1fk"
// from a thousand on, else the plain number.
QString formatTokenCount(qint64 count);

// Running token and cost totals of the active account: the agent's and the
// decision model's. They change only through the two add operations, which
// store both new totals in the account's defaults suite at once. Used on the
// window's thread; callers elsewhere hop there first.
class AccountScope;
class QJsonObject;

class UsageStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qint64 totalTokens READ totalTokens NOTIFY totalTokensChanged)
    Q_PROPERTY(double totalCostUSD READ totalCostUSD NOTIFY totalCostUSDChanged)
    Q_PROPERTY(qint64 uxoTokens READ uxoTokens NOTIFY uxoTokensChanged)
    Q_PROPERTY(double uxoCostUSD READ uxoCostUSD NOTIFY uxoCostUSDChanged)

public:
    static constexpr auto kTok = "usage.totalTokens";
    static constexpr auto kCost = "usage.totalCostUSD";
    static constexpr auto kUxoTok = "usage.uxoTokens";
    static constexpr auto kUxoCost = "usage.uxoCostUSD";
    static constexpr auto UsageMarker = "@@USAGE@@";
    static constexpr auto UxoUsageMarker = "@@UXOUSAGE@@";

    // Reads the active scope's totals and follows scope changes. The program
    // makes one (AppServices) on the window's thread; tests make their own.
    explicit UsageStore(AccountScope &scope, QObject *parent = nullptr);

    qint64 totalTokens() const { return m_totalTokens; }
    double totalCostUSD() const { return m_totalCostUSD; }
    qint64 uxoTokens() const { return m_uxoTokens; }
    double uxoCostUSD() const { return m_uxoCostUSD; }

    // The input plus output tokens of one usage record: whole JSON numbers
    // only (anything else counts 0), clamped and summed without overflow.
    static qint64 tokensOf(const QJsonObject &usage);

    void addUsage(qint64 tokens, double cost);
    void addUxoUsage(qint64 tokens, double cost);

    // One usage line of a printed output.
    struct Usage
    {
        bool decisionModel = false; // "@@UXOUSAGE@@" rather than "@@USAGE@@"
        qint64 tokens = 0;
        double cost = 0;
    };
    struct Parsed
    {
        QString text; // the other lines exactly as they were, joined with line feeds
        QList<Usage> usages;
    };
    // Takes every usage line out of one printed output; any thread.
    static Parsed parseMarkers(const QString &text);
    // Adds parsed usage to the totals; the store's thread.
    void record(const QList<Usage> &usages);
    // Counts and removes every usage line of one printed output and returns
    // the other lines exactly as they were, joined with line feeds.
    QString consumeMarkers(const QString &text);

    QString getTotalTokens() const { return formatTokenCount(m_totalTokens); }
    QString getUxoTokens() const { return formatTokenCount(m_uxoTokens); }
    // Nothing at 0 and below, "<$0.0001" under a hundredth of a cent, else "$%.4f".
    std::optional<QString> costLabel() const;

    void reloadForScope();

signals:
    void totalTokensChanged(qint64 totalTokens);
    void totalCostUSDChanged(double totalCostUSD);
    void uxoTokensChanged(qint64 uxoTokens);
    void uxoCostUSDChanged(double uxoCostUSD);

private:
    void load();

    qint64 m_totalTokens = 0;
    double m_totalCostUSD = 0;
    qint64 m_uxoTokens = 0;
    double m_uxoCostUSD = 0;
};
