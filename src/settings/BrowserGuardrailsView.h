#pragma once

#include "chrome/SettingsForm.h"

class BrowserGuardrails;
class QLineEdit;
class QPushButton;
class SettingsGroup;
class SettingsSwitch;
class GuardrailEntryRow;

// The Browser Guardrails page: the phishing-shape switch, the blocked sites
// and the allowed sites with the strict-mode switch. Every change is saved
// by the store at once.
class BrowserGuardrailsView : public SettingsForm
{
    Q_OBJECT

public:
    explicit BrowserGuardrailsView(BrowserGuardrails &guardrails, QWidget *parent = nullptr);

    static constexpr auto ExampleDomain = "example.com";

    void addDenyEntry();
    void addAllowEntry();

    SettingsSwitch *heuristicsSwitch() const { return m_heuristics; }
    SettingsSwitch *allowlistSwitch() const { return m_strict; }
    QLineEdit *newDenyField() const { return m_newDeny; }
    QLineEdit *newAllowField() const { return m_newAllow; }
    QPushButton *addDenyButton() const { return m_addDeny; }
    QPushButton *addAllowButton() const { return m_addAllow; }
    QList<GuardrailEntryRow *> denyRows() const;
    QList<GuardrailEntryRow *> allowRows() const;

private:
    QWidget *switchRow(const QString &title, SettingsSwitch *toggle);
    QWidget *entryRow(QLineEdit *field, QPushButton *add);
    void showList(SettingsGroup *group, const QStringList &entries, bool deny);
    static QList<GuardrailEntryRow *> rowsOf(SettingsGroup *group);

    BrowserGuardrails &m_guardrails;
    SettingsSwitch *m_heuristics;
    SettingsSwitch *m_strict;
    QLineEdit *m_newDeny;
    QLineEdit *m_newAllow;
    QPushButton *m_addDeny;
    QPushButton *m_addAllow;
    SettingsGroup *m_denyGroup = nullptr;
    SettingsGroup *m_allowGroup = nullptr;
    QWidget *m_denyEntryRow = nullptr;
    QWidget *m_allowEntryRow = nullptr;
};
