#pragma once

#include "settings/SettingsDestinations.h"

#include <QWidget>

// The General page: a hub with About and Software Update; the window that
// shows it pushes the chosen page.
class GeneralSettingsView : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralSettingsView(QWidget *parent = nullptr);

signals:
    void pageRequested(SettingsPageId page);
};
