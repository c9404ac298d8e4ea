#pragma once

#include "config/BrowserBlockReason.h"
#include "theme/Palette.h"

#include <QWidget>

class QLabel;
class QPushButton;

// What covers the preview's page while the browser guard holds a navigation:
// a raised hand, "Blocked", the reason's sentence, and Go Back; Continue
// Anyway only for a heuristic's finding, which the user may overrule.
class BlockedPage : public QWidget
{
    Q_OBJECT

public:
    explicit BlockedPage(QWidget *parent = nullptr);

    void setReason(const BrowserBlockReason &reason);
    void setThemePalette(const Palette &palette);

    QLabel *messageLabel() const { return m_message; }
    QPushButton *continueButton() const { return m_continue; }
    QPushButton *goBackButton() const { return m_goBack; }

signals:
    void continueRequested();
    void goBackRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Palette m_palette;
    QLabel *m_hand;
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_continue;
    QPushButton *m_goBack;
};
