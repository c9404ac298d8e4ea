#pragma once

#include <QWidget>

class ThemeStore;

// The rounded card behind the busy views: surface fill, a thin accent line
// and a soft shadow below.
class BusyCard : public QWidget
{
    Q_OBJECT

public:
    explicit BusyCard(ThemeStore &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

    ThemeStore &m_theme;
};
