#pragma once

#include <QPushButton>

class SettingsStore;
class ThemeStore;

// The folded form of a streaming run at the top of the screen: a turning
// sparkle and "<mascot> working… tap to expand". Pressing it expands the panel.
class RunPill : public QPushButton
{
    Q_OBJECT

public:
    // `settings` (the mascot's name) outlives the pill.
    RunPill(ThemeStore &theme, SettingsStore &settings, QWidget *parent = nullptr);

    QString labelText() const;
    QString shownText() const;
    // A button's own hint knows nothing of the row inside it.
    QSize sizeHint() const override;

private:
    SettingsStore &m_settings;
    class QLabel *m_label;
};
