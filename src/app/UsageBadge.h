#pragma once

#include <QToolButton>

class ThemeStore;
class UsageStore;

// The toolbar's running totals: tokens, cost, and the decision model's line
// once it has used a token. Pressing it opens the settings screen.
class UsageBadge : public QToolButton
{
    Q_OBJECT

public:
    UsageBadge(UsageStore &usage, ThemeStore &theme, QWidget *parent = nullptr);

    // The three parts as shown; the last is empty without decision-model use.
    QString tokensText() const { return m_tokens; }
    QString costText() const { return m_cost; }
    QString uxoText() const { return m_uxo; }

private:
    void refresh();

    UsageStore &m_usage;
    ThemeStore &m_theme;
    QString m_tokens;
    QString m_cost;
    QString m_uxo;
};
