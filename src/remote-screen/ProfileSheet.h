#pragma once

#include <QDialog>

class AccountStore;
class ProfileView;
class SettingsStore;
class SheetChrome;
class ThemeStore;
class UsageStore;

// The profile page as the main window's sheet: 560 × 640 under the sheet
// title bar, with a Done button; both close it.
class ProfileSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Width = 560;
    static constexpr int Height = 640;

    ProfileSheet(AccountStore &account, SettingsStore &settings, ThemeStore &theme, UsageStore &usage,
                 QWidget *parent = nullptr);

    ProfileView *view() const { return m_view; }
    SheetChrome *chrome() const { return m_chrome; }

private:
    ProfileView *m_view = nullptr;
    SheetChrome *m_chrome = nullptr;
};
