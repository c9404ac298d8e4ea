/*
 * Draws usage figures from a snapshot of the logs and sets them against credits typed in by hand.
 * The constructor builds the lasting parts once: the totals, the credit rows and two empty places.
 * refresh() then reads both reports, and rebuildFigures() empties and refills the places and ends
 * in updateCredits(). Typing in a credit field goes through a draft to the settings store, whose
 * change signal leads back to updateCredits(). That method also needs the report, because what
 * remains is credit minus logged spend.
 */
#include "settings/UsagePage.h"

#include "accounts/UsageStore.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "config/SettingsStore.h"
#include "project/ProjectRoot.h"
#include "settings/ShowCentredColumn.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr auto OpenAIUsageAddress = "https://platform.openai.com/usage";
constexpr auto AnthropicConsoleAddress = "https://console.anthropic.com";

QFont monoFont(double scale, bool bold = false)
{
    QFont font = SettingsFormSection::monospacedFont(scale);
    font.setBold(bold);
    return font;
}

// Plain text stops Qt from guessing at markup in a value such as "<$0.0001".
QLabel *coloured(const QString &text, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    SettingsFormSection::setTextColor(label, colour);
    return label;
}

QLabel *secondary(const QString &text, double scale, QWidget *parent)
{
    QLabel *label = SettingsFormSection::secondaryLabel(text, scale, parent);
    // These labels share a line with others and must stay on one row.
    label->setWordWrap(false);
    return label;
}

void clearPlace(QWidget *place)
{
    // Deletes at once, so new widgets never share the place with old ones. Only direct children
    // are listed, because each takes its own descendants with it; a recursive list would delete
    // those twice. The place's layout is not a widget and stays for the next fill.
    qDeleteAll(place->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

} // namespace

UsagePage::UsagePage(SettingsStore &settings, ThemeStore &theme, ProjectRoot &root, QWidget *parent)
    : QScrollArea(parent)
    , m_settings(settings)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("usagePage"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(this);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(20, 12, 20, 24);
    page->setSpacing(22);

    auto *toolbar = new QHBoxLayout;
    toolbar->addStretch(1);
    m_refresh = new QToolButton(content);
    m_refresh->setObjectName(QStringLiteral("refreshUsage"));
    m_refresh->setAutoRaise(true);
    m_refresh->setToolTip(tr("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, &UsagePage::refresh);
    toolbar->addWidget(m_refresh);
    page->addLayout(toolbar);

    buildTotals(page);
    // The two places fix the order of the page. Their contents are deleted and made anew on each
    // rebuild, while they keep their position between the lasting sections.
    m_projectsPlace = new QWidget(content);
    m_projectsPlace->setLayout(new QVBoxLayout);
    m_projectsPlace->layout()->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_projectsPlace);
    buildCredits(page);
    m_figuresPlace = new QWidget(content);
    auto *figures = new QVBoxLayout(m_figuresPlace);
    figures->setContentsMargins(0, 0, 0, 0);
    figures->setSpacing(22);
    page->addWidget(m_figuresPlace);
    page->addStretch(1);
    showCentredColumn(this, content);

    // A settings change updates just the credit rows, and a theme change redraws from the stored
    // reports. Neither reads the logs.
    connect(&m_settings, &SettingsStore::changed, this, &UsagePage::updateCredits);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &UsagePage::rebuildFigures);
    connect(&root, &ProjectRoot::vantleProjectChanged, this, &UsagePage::updateTotalsHeader);
    // Must come last: it fills the labels, places and credit rows made above.
    refresh();
}

// Replaces both stored reports before drawing, so the totals, breakdowns and credit rows all show
// the same reading of the logs.
void UsagePage::refresh()
{
    m_report = UsageReport::currentProject();
    m_projects = UsageReport::allProjectTotals();
    rebuildFigures();
}

QString UsagePage::costText(double cost)
{
    // Written as a negation so that NaN is caught here too; `cost <= 0` would let it through to
    // the format below.
    if (!(cost > 0))
        return QStringLiteral("$0.0000");
    // Four decimals would show 0.00004 as "$0.0000", the same as no cost at all.
    if (cost < 0.0001)
        return QStringLiteral("<$0.0001");
    return QString::asprintf("$%.4f", cost);
}

double UsagePage::parseCredit(const QString &text)
{
    QLocale c = QLocale::c();
    // "1,500" is not fifteen hundred here: no group separators at all.
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0;
}

QColor UsagePage::accent() const
{
    return Color::fromHex(m_theme.palette().accent);
}

// MARK: Totals

void UsagePage::buildTotals(QVBoxLayout *page)
{
    // The page is only the first parent. Adding the section to the layout at the end moves it into
    // the scrolling column.
    m_totals = new SettingsFormSection(QString(), this);
    m_totals->setObjectName(QStringLiteral("totals"));
    // `value` refers to the member pointer itself, so each call adds a line and also sets the
    // label that rebuildFigures() fills later.
    const auto row = [this](const QString &title, QLabel *&value, const QString &name) {
        auto *line = new QHBoxLayout;
        line->addWidget(new QLabel(title, m_totals));
        line->addStretch(1);
        value = new QLabel(m_totals);
        value->setObjectName(name);
        line->addWidget(value);
        m_totals->contentLayout()->addLayout(line);
    };
    row(tr("Total tokens"), m_totalTokens, QStringLiteral("totalTokens"));
    row(tr("Total cost"), m_totalCost, QStringLiteral("totalCost"));
    m_totals->setFooter(
        tr("Estimates for THIS project, from its own logs — each project records its usage "
           "separately, and the section below totals them. For the official billed figures, check "
           "your provider's dashboard — %1 for OpenAI, %2 for Claude.")
            .arg(QString::fromLatin1(OpenAIUsageAddress), QString::fromLatin1(AnthropicConsoleAddress)));
    page->addWidget(m_totals);
}

void UsagePage::updateTotalsHeader()
{
    // The last part of the path names the project: a root of /work/demo gives "Totals · demo".
    m_totals->setHeader(tr("Totals · ") + QFileInfo(currentProjectRootPath()).fileName());
}

// MARK: Provider credit

void UsagePage::buildCredits(QVBoxLayout *page)
{
    auto *section = new SettingsFormSection(tr("Provider Credit (manual)"), this);
    section->setObjectName(QStringLiteral("credits"));
    section->setFooter(tr("Providers don't expose balance to an API key, so enter your purchased credit here. "
                          "Remaining = credit − spend recorded in the logs."));
    // The rows are made once and kept in m_credits. A refresh or theme change only updates them,
    // so a field being typed in keeps its focus and cursor.
    for (Provider provider : nonEdgeProviders()) {
        auto *entry = new QWidget(section);
        auto *lines = new QVBoxLayout(entry);
        lines->setContentsMargins(0, 2, 0, 2);
        lines->setSpacing(6);

        auto *first = new QHBoxLayout;
        auto *name = new QLabel(displayName(provider), entry);
        QFont bold = name->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 0.93);
        name->setFont(bold);
        first->addWidget(name);
        first->addStretch(1);
        first->addWidget(secondary(QStringLiteral("$"), 1.0, entry));
        first->addSpacing(2);
        auto *field = new QLineEdit(entry);
        field->setObjectName(QStringLiteral("credit.") + rawValue(provider));
        field->setPlaceholderText(QStringLiteral("0.00"));
        field->setAlignment(Qt::AlignRight);
        field->setFont(monoFont(1.0));
        field->setFixedWidth(90);
        // This only advises on-screen keyboards. Other text can still be entered, so parseCredit()
        // does the real check.
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // Every keystroke is stored; Return stores the draft again.
        connect(field, &QLineEdit::textEdited, this, [this, provider](const QString &text) {
            // textEdited reports the user's edits but not text set by code, so what
            // updateCredits() shows never becomes a draft. The draft must be stored first, because
            // commitCredit() reads it from the hash.
            m_creditDrafts.insert(provider, text);
            commitCredit(provider);
        });
        // A field that was never edited has no draft. Committing it anyway would parse as 0 and
        // overwrite the saved credit.
        connect(field, &QLineEdit::returnPressed, this, [this, provider] {
            if (m_creditDrafts.contains(provider))
                commitCredit(provider);
        });
        first->addWidget(field);
        lines->addLayout(first);

        // A widget of its own, so that updateCredits() can hide both labels together.
        auto *spentLine = new QWidget(entry);
        spentLine->setObjectName(QStringLiteral("creditLine.") + rawValue(provider));
        auto *second = new QHBoxLayout(spentLine);
        second->setContentsMargins(0, 0, 0, 0);
        auto *spent = secondary(QString(), 0.85, spentLine);
        second->addWidget(spent);
        second->addStretch(1);
        auto *remaining = new QLabel(spentLine);
        remaining->setObjectName(QStringLiteral("remaining"));
        remaining->setFont(monoFont(0.85));
        second->addWidget(remaining);
        lines->addWidget(spentLine);

        section->contentLayout()->addWidget(entry);
        m_credits.append({provider, field, spentLine, spent, remaining});
    }
    page->addWidget(section);
}

// Turns the provider's draft into a number for the store. Text that doesn't parse, such as "12x",
// counts as a credit of 0, while the draft keeps what was typed.
void UsagePage::commitCredit(Provider provider)
{
    m_settings.setProviderCredit(provider, parseCredit(m_creditDrafts.value(provider)));
}

void UsagePage::updateCredits()
{
    const QColor red = Color::fromHex(m_theme.palette().error);
    for (const CreditRow &row : std::as_const(m_credits)) {
        const double credit = m_settings.providerCredit(row.provider);
        // A draft wins over the stored number for as long as the page lives, so typing "5.0" on
        // the way to "5.05" is not cut back to "5". Without a draft, a stored 20.50 shows as
        // "20.5", and no credit leaves the field empty with its placeholder.
        const auto draft = m_creditDrafts.constFind(row.provider);
        const QString shown = draft != m_creditDrafts.cend() ? *draft
                              : credit > 0                   ? QString::asprintf("%g", credit)
                                                             : QString();
        showText(row.field, shown);

        row.spentLine->setVisible(credit > 0);
        // Report rows are matched by the provider's raw value. A provider without a row keeps a
        // spend of 0, so all its credit remains.
        double spent = 0;
        for (const UsageReport::Row &logged : std::as_const(m_report.byProvider)) {
            if (logged.id == rawValue(row.provider))
                spent = logged.cost;
        }
        const double remaining = credit - spent;
        row.spent->setText(tr("spent ") + QString::asprintf("$%.4f", spent));
        // costText() would show a negative amount as "$0.0000". This format keeps the sign: a
        // credit of 10 with 11.5 spent gives "$-1.5000".
        row.remaining->setText(tr("remaining ") + QString::asprintf("$%.4f", remaining));
        // Credit used up exactly counts as overdrawn too: 5 bought and 5 spent leaves 0, shown in
        // red.
        row.remaining->setProperty("overdrawn", remaining <= 0);
        SettingsFormSection::setTextColor(row.remaining, remaining <= 0 ? red : accent());
    }
}

// MARK: Figures read from the logs

SettingsFormSection *UsagePage::breakdown(const QString &header, const QList<UsageReport::Row> &rows)
{
    auto *section = new SettingsFormSection(header, m_figuresPlace);
    for (const UsageReport::Row &row : rows) {
        auto *line = new QHBoxLayout;
        auto *name = new QLabel(row.name, section);
        // Names come from the logs and are shown literally, even if they look like markup.
        name->setTextFormat(Qt::PlainText);
        name->setFont(monoFont(0.85));
        name->setMinimumWidth(40);
        // Ignoring the label's size hint keeps a long name from widening the page. The name is
        // clipped instead, the minimum width keeps part of it in view, and the tooltip gives it in
        // full.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setToolTip(row.name);
        line->addWidget(name, 1);
        line->addWidget(secondary(formatTokenCount(row.tokens), 0.85, section));
        auto *cost = coloured(costText(row.cost), accent(), section);
        cost->setFont(monoFont(0.85));
        cost->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The shared minimum lines the costs up from row to row, and a longer text gets the width
        // it needs. The hint depends on the font, so the font has to be set before this.
        cost->setFixedWidth(std::max(78, cost->sizeHint().width()));
        line->addWidget(cost);
        section->contentLayout()->addLayout(line);
    }
    return section;
}

void UsagePage::rebuildFigures()
{
    // The icon is drawn in the accent colour, so a theme change needs a new one. The same goes for
    // the two total labels below.
    m_refresh->setIcon(SymbolIcons::icon(QStringLiteral("arrow.clockwise"), accent(), 18));
    updateTotalsHeader();
    for (QLabel *value : {m_totalTokens, m_totalCost})
        SettingsFormSection::setTextColor(value, accent());
    m_totalTokens->setText(formatTokenCount(m_report.totalTokens));
    m_totalCost->setText(costText(m_report.totalCost));

    // Cleared before the check, so a refresh that finds no projects also removes the old section.
    clearPlace(m_projectsPlace);
    if (!m_projects.isEmpty()) {
        auto *section = new SettingsFormSection(tr("By Project"), m_projectsPlace);
        section->setObjectName(QStringLiteral("byProject"));
        qint64 tokens = 0;
        double cost = 0;
        // Draws both the project lines and the closing sum. `total` makes the text heavier and
        // gives the cost label its object name, which the project lines leave empty.
        const auto addLine = [&](const QString &name, bool isCurrent, qint64 lineTokens, double lineCost, bool total) {
            auto *line = new QHBoxLayout;
            auto *label = new QLabel(name, section);
            label->setTextFormat(Qt::PlainText);
            if (total) {
                QFont f = label->font();
                f.setWeight(QFont::DemiBold);
                label->setFont(f);
            }
            line->addWidget(label);
            if (isCurrent) {
                auto *open = coloured(tr("open"), accent(), section);
                QFont f = open->font();
                f.setPointSizeF(f.pointSizeF() * 0.75);
                open->setFont(f);
                open->setObjectName(QStringLiteral("openMark"));
                line->addWidget(open);
            }
            line->addStretch(1);
            line->addWidget(secondary(formatTokenCount(lineTokens), 1.0, section));
            auto *costLabel = new QLabel(costText(lineCost), section);
            costLabel->setFont(monoFont(1.0, total));
            costLabel->setObjectName(total ? QStringLiteral("allProjectsCost") : QString());
            line->addWidget(costLabel);
            section->contentLayout()->addLayout(line);
        };
        for (const UsageReport::ProjectTotals &project : std::as_const(m_projects)) {
            addLine(project.name, project.isCurrent, project.tokens, project.cost, false);
            tokens += project.tokens;
            cost += project.cost;
        }
        // Added after the loop, when the sums are complete: projects with 1200 and 800 tokens give
        // 2000 here.
        addLine(tr("All projects"), false, tokens, cost, true);
        section->setFooter(tr("Only projects stored alongside this one are counted — a project opened from elsewhere "
                              "appears once you open it again. Same summary from the Terminal: /project_usage_report"));
        m_projectsPlace->layout()->addWidget(section);
    }

    clearPlace(m_figuresPlace);
    // The order of this table is the order on the page. `rows` refers to the lists in m_report,
    // which must not be replaced while the loop runs.
    const struct
    {
        QString header;
        const char *name;
        const QList<UsageReport::Row> &rows;
    } breakdowns[] = {{tr("By Provider"), "byProvider", m_report.byProvider},
                      {tr("By Model"), "byModel", m_report.byModel},
                      {tr("By Date"), "byDate", m_report.byDate}};
    for (const auto &b : breakdowns) {
        // An empty list gets no section, so no heading stands without lines.
        if (b.rows.isEmpty())
            continue;
        SettingsFormSection *section = breakdown(b.header, b.rows);
        section->setObjectName(QString::fromLatin1(b.name));
        m_figuresPlace->layout()->addWidget(section);
    }
    if (m_report.totalTokens == 0) {
        auto *section = new SettingsFormSection(QString(), m_figuresPlace);
        section->setObjectName(QStringLiteral("emptyState"));
        auto *text = new QLabel(section);
        text->setObjectName(QStringLiteral("emptyText"));
        // The text is fixed and contains a code tag, so rich text is asked for explicitly.
        text->setTextFormat(Qt::RichText);
        text->setText(tr("No usage recorded yet. Run an <code>agent</code> command to start logging."));
        text->setForegroundRole(QPalette::PlaceholderText);
        text->setWordWrap(true);
        section->contentLayout()->addWidget(text);
        m_figuresPlace->layout()->addWidget(section);
    }
    // The credit rows outlive the rebuild, but their spend comes from m_report and their colours
    // from the theme. Without this call they would keep the old values after a refresh or theme
    // change.
    updateCredits();
}
