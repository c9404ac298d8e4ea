#pragma once

#include "accounts/UsageReport.h"
#include "config/Provider.h"

#include <QHash>
#include <QScrollArea>

#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class ProjectRoot;
class QVBoxLayout;
class SettingsFormSection;
class SettingsStore;
class ThemeStore;

// The usage page: the current project's logged usage with its breakdowns,
// the totals of the projects stored beside it, and the credit the user bought
// from each provider set against the project's logged spend. The figures are
// read from the logs when the page is built and when Refresh is pressed; the
// credits are stored with every keystroke.
class UsagePage : public QScrollArea
{
    Q_OBJECT

public:
    // The header follows the roots `root` announces.
    UsagePage(SettingsStore &settings, ThemeStore &theme, ProjectRoot &root, QWidget *parent = nullptr);

    void refresh();
    const UsageReport &report() const { return m_report; }

    // "$0.0000" for 0 or less, "<$0.0001" below that, else "$%.4f".
    static QString costText(double cost);
    // A number in the C locale with nothing before or after it but white
    // space; anything else is 0.
    static double parseCredit(const QString &text);

private:
    void buildTotals(QVBoxLayout *page);
    void buildCredits(QVBoxLayout *page);
    void rebuildFigures();
    SettingsFormSection *breakdown(const QString &header, const QList<UsageReport::Row> &rows);
    void commitCredit(Provider provider);
    void updateCredits();
    void updateTotalsHeader();
    QColor accent() const;

    SettingsStore &m_settings;
    ThemeStore &m_theme;
    UsageReport m_report;
    QList<UsageReport::ProjectTotals> m_projects;
    QHash<Provider, QString> m_creditDrafts;

    QToolButton *m_refresh = nullptr;
    SettingsFormSection *m_totals = nullptr;
    QLabel *m_totalTokens = nullptr;
    QLabel *m_totalCost = nullptr;
    QWidget *m_projectsPlace = nullptr;
    QWidget *m_figuresPlace = nullptr;
    struct CreditRow
    {
        Provider provider;
        QLineEdit *field;
        QWidget *spentLine;
        QLabel *spent;
        QLabel *remaining;
    };
    QList<CreditRow> m_credits;
};
