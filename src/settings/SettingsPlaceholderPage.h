#pragma once

#include <QWidget>

// Stands in, on the settings window's own background, for a page whose
// subsystem has not supplied it yet.
class SettingsPlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPlaceholderPage(const QString &title, QWidget *parent = nullptr);
};
