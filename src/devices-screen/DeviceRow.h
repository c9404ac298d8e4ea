#pragma once

#include "devices/IOSDevice.h"

#include <QWidget>

class CapsuleBadge;
class ElidedLabel;
class QGridLayout;
class QPushButton;
class SymbolLabel;
class ThemeStore;

// One phone of the iPhone page: its symbol, name and model, the connected or
// unavailable capsule, and Build & Install or, while that phone is being
// deployed to, a small progress indicator. In a panel too narrow for all of
// that on one line, the action goes under the capsule. Drawn in the current
// theme's colours; the page makes its rows anew when the theme changes.
class DeviceRow : public QWidget
{
    Q_OBJECT

public:
    // `installable`: Build & Install may start now for this phone.
    DeviceRow(const IOSDevice &device, bool deploying, bool installable, const ThemeStore &theme,
              QWidget *parent = nullptr);

    // "connected" by the listing's state in any letter case.
    static bool isConnected(const IOSDevice &device);

    SymbolLabel *symbol() const { return m_symbol; }
    ElidedLabel *nameLabel() const { return m_name; }
    ElidedLabel *detailLabel() const { return m_detail; }
    CapsuleBadge *badge() const { return m_badge; }
    // None while the phone is being deployed to.
    QPushButton *installButton() const { return m_install; }
    // None unless the phone is being deployed to.
    QWidget *progress() const { return m_progress; }
    // Whether the action shares the line of the name and the capsule.
    bool actionBeside() const;

signals:
    void installRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *action() const;
    void placeAction();

    QGridLayout *m_grid;
    SymbolLabel *m_symbol;
    ElidedLabel *m_name;
    ElidedLabel *m_detail;
    CapsuleBadge *m_badge;
    QPushButton *m_install = nullptr;
    QWidget *m_progress = nullptr;
};
