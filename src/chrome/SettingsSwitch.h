#pragma once

#include <QAbstractButton>

// An on/off switch without a label: a rounded track in the accent (Link)
// while on and in the border colour (Mid) while off, with a round knob.
class SettingsSwitch : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SettingsSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {40, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
