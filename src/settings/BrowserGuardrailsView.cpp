#include "settings/BrowserGuardrailsView.h"

#include "chrome/DetachAndDeleteLater.h"
#include "chrome/SettingsGroup.h"
#include "chrome/SettingsSwitch.h"
#include "config/BrowserGuardrails.h"
#include "settings/GuardrailEntryRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Blanks and tabs only: the text the Add button is judged by.
bool blankEntry(const QString &text)
{
    return BrowserGuardrails::normalizedEntry(text).isEmpty();
}
} // namespace

BrowserGuardrailsView::BrowserGuardrailsView(BrowserGuardrails &guardrails, QWidget *parent)
    : SettingsForm(parent)
    , m_guardrails(guardrails)
    , m_heuristics(new SettingsSwitch)
    , m_strict(new SettingsSwitch)
    , m_newDeny(new QLineEdit)
    , m_newAllow(new QLineEdit)
    , m_addDeny(new QPushButton(tr("Add")))
    , m_addAllow(new QPushButton(tr("Add")))
{
    setObjectName(QStringLiteral("browserGuardrailsView"));
    setWindowTitle(tr("Browser Guardrails"));
    const QString example = QString::fromLatin1(ExampleDomain);

    SettingsGroup *heuristics = addSection(
        QString(),
        tr("Blocks raw-IP addresses, punycode lookalike domains, and URLs with embedded credentials — common "
           "phishing shapes. Checked entirely on-device, no external service or API key needed. Can be "
           "bypassed per-site if it's wrong."));
    heuristics->addRow(switchRow(tr("Flag unsafe-looking URLs"), m_heuristics));

    m_denyGroup
        = addSection(tr("Blocked sites"),
                     tr("Always blocked, including subdomains — e.g. \"%1\" also blocks \"m.%1\".").arg(example));
    m_denyEntryRow = entryRow(m_newDeny, m_addDeny);
    m_denyGroup->addRow(m_denyEntryRow);

    m_allowGroup = addSection(tr("Allowed sites"),
                              tr("Strict mode: when the toggle above is on, EVERY other site is blocked, no bypass. "
                                 "Leave off to just use this as a shortlist without restricting anything."));
    m_allowGroup->addRow(switchRow(tr("Only allow listed sites"), m_strict));
    m_allowEntryRow = entryRow(m_newAllow, m_addAllow);
    m_allowGroup->addRow(m_allowEntryRow);

    m_newDeny->setObjectName(QStringLiteral("newDenyEntry"));
    m_newAllow->setObjectName(QStringLiteral("newAllowEntry"));
    m_addDeny->setObjectName(QStringLiteral("addDenyEntry"));
    m_addAllow->setObjectName(QStringLiteral("addAllowEntry"));
    m_heuristics->setObjectName(QStringLiteral("heuristicsSwitch"));
    m_strict->setObjectName(QStringLiteral("allowlistSwitch"));

    m_heuristics->setChecked(m_guardrails.heuristicsEnabled());
    m_strict->setChecked(m_guardrails.allowlistEnabled());
    connect(m_heuristics, &SettingsSwitch::toggled, &m_guardrails, &BrowserGuardrails::setHeuristicsEnabled);
    connect(m_strict, &SettingsSwitch::toggled, &m_guardrails, &BrowserGuardrails::setAllowlistEnabled);
    connect(&m_guardrails, &BrowserGuardrails::heuristicsEnabledChanged, this,
            [this] { m_heuristics->setChecked(m_guardrails.heuristicsEnabled()); });
    connect(&m_guardrails, &BrowserGuardrails::allowlistEnabledChanged, this,
            [this] { m_strict->setChecked(m_guardrails.allowlistEnabled()); });
    connect(m_addDeny, &QPushButton::clicked, this, &BrowserGuardrailsView::addDenyEntry);
    connect(m_addAllow, &QPushButton::clicked, this, &BrowserGuardrailsView::addAllowEntry);
    connect(&m_guardrails, &BrowserGuardrails::denylistChanged, this,
            [this] { showList(m_denyGroup, m_guardrails.denylist(), true); });
    connect(&m_guardrails, &BrowserGuardrails::allowlistChanged, this,
            [this] { showList(m_allowGroup, m_guardrails.allowlist(), false); });
    showList(m_denyGroup, m_guardrails.denylist(), true);
    showList(m_allowGroup, m_guardrails.allowlist(), false);
}

QWidget *BrowserGuardrailsView::switchRow(const QString &title, SettingsSwitch *toggle)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    auto *label = new QLabel(title, row);
    layout->addWidget(label, 1);
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    layout->addWidget(toggle);
    return row;
}

QWidget *BrowserGuardrailsView::entryRow(QLineEdit *field, QPushButton *add)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 6, 14, 6);
    field->setParent(row);
    field->setPlaceholderText(QString::fromLatin1(ExampleDomain));
    field->setFrame(false);
    add->setParent(row);
    add->setEnabled(false);
    add->setAutoDefault(false);
    layout->addWidget(field, 1);
    layout->addWidget(add);
    // Return does nothing here: only the button adds.
    connect(field, &QLineEdit::textChanged, add, [add](const QString &text) { add->setEnabled(!blankEntry(text)); });
    return row;
}

void BrowserGuardrailsView::addDenyEntry()
{
    if (m_guardrails.addDenyEntry(m_newDeny->text()))
        m_newDeny->clear();
}

void BrowserGuardrailsView::addAllowEntry()
{
    if (m_guardrails.addAllowEntry(m_newAllow->text()))
        m_newAllow->clear();
}

QList<GuardrailEntryRow *> BrowserGuardrailsView::rowsOf(SettingsGroup *group)
{
    return group->rowsOf<GuardrailEntryRow>();
}

QList<GuardrailEntryRow *> BrowserGuardrailsView::denyRows() const
{
    return rowsOf(m_denyGroup);
}

QList<GuardrailEntryRow *> BrowserGuardrailsView::allowRows() const
{
    return rowsOf(m_allowGroup);
}

void BrowserGuardrailsView::showList(SettingsGroup *group, const QStringList &entries, bool deny)
{
    // The entry field's row stays; the list rows are made again before it.
    QWidget *fieldRow = deny ? m_denyEntryRow : m_allowEntryRow;
    for (GuardrailEntryRow *row : rowsOf(group))
        detachAndDeleteLater(row);
    fieldRow->setParent(nullptr);
    for (int i = 0; i < entries.size(); ++i) {
        auto *row = new GuardrailEntryRow(entries.at(i), i);
        connect(row, &GuardrailEntryRow::deleteRequested, this, [this, deny](int index) {
            if (deny)
                m_guardrails.removeDenyEntries({index});
            else
                m_guardrails.removeAllowEntries({index});
        });
        group->addRow(row);
    }
    group->addRow(fieldRow);
    fieldRow->show();
}
