#pragma once

#include <QPushButton>

class ThemeStore;

// The folded form of a streaming run at the top of the screen: a turning
// sparkle and "<mascot> working… tap to expand". Pressing it expands the panel.
class RunPill : public QPushButton
{
    Q_OBJECT

public:
    explicit RunPill(ThemeStore &theme, QWidget *parent = nullptr);

    static QString labelText();
    QString shownText() const;
    // A button's own hint knows nothing of the row inside it.
    QSize sizeHint() const override;

private:
    class QLabel *m_label;
};
