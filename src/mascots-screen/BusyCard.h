#pragma once

#include <QWidget>

// The rounded card behind the busy views: surface fill, a thin accent line
// and a soft shadow below.
class BusyCard : public QWidget
{
    Q_OBJECT

public:
    explicit BusyCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
