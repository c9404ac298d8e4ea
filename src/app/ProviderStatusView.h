#pragma once

#include <QWidget>

class QLabel;
class SettingsStore;
class ThemeStore;

// The toolbar's centre: a chip, or a yellow warning triangle when the
// selected provider is not ready, the provider's name and the model.
class ProviderStatusView : public QWidget
{
    Q_OBJECT

public:
    ProviderStatusView(SettingsStore &settings, ThemeStore &theme, QWidget *parent = nullptr);

    QLabel *symbolLabel() const { return m_symbol; }
    QLabel *nameLabel() const { return m_name; }
    QLabel *modelLabel() const { return m_model; }
    // The symbol shown: "cpu" or "exclamationmark.triangle.fill".
    QString symbolName() const { return m_symbolName; }

private:
    void refresh();

    SettingsStore &m_settings;
    ThemeStore &m_theme;
    QLabel *m_symbol;
    QLabel *m_name;
    QLabel *m_model;
    QString m_symbolName;
};
