#include "app/UsageBadge.h"

#include "accounts/UsageStore.h"
#include "app/ToolbarStatusText.h"
#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

UsageBadge::UsageBadge(UsageStore &usage, ThemeStore &theme, QWidget *parent)
    : QToolButton(parent)
    , m_usage(usage)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("usageBadge"));
    setToolTip(tr("Token usage & estimated cost this session — open Usage report"));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    connect(&m_usage, &UsageStore::totalTokensChanged, this, &UsageBadge::refresh);
    connect(&m_usage, &UsageStore::totalCostUSDChanged, this, &UsageBadge::refresh);
    connect(&m_usage, &UsageStore::uxoTokensChanged, this, &UsageBadge::refresh);
    connect(&m_usage, &UsageStore::uxoCostUSDChanged, this, &UsageBadge::refresh);
    connect(&m_theme, &ThemeStore::themeChanged, this, &UsageBadge::refresh);
    refresh();
}

void UsageBadge::refresh()
{
    m_tokens = ToolbarStatusText::tokens(m_usage.totalTokens());
    m_cost = ToolbarStatusText::cost(m_usage.totalCostUSD());
    m_uxo = ToolbarStatusText::uxoLine(m_usage.uxoTokens(), m_usage.uxoCostUSD()).value_or(QString());
    QString text = m_tokens + QStringLiteral("   ") + m_cost;
    if (!m_uxo.isEmpty())
        text += QStringLiteral("   ") + m_uxo;
    setText(text);
    const QColor plain = Color::fromHex(m_theme.palette().plain);
    setIcon(SymbolIcons::icon(QStringLiteral("circlebadge.2"), plain, 12));
}
