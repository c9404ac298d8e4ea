#pragma once

#include <QWidget>

class QTimer;

// A small turning arc in the widget's text colour, shown while work is under
// way; it turns only while visible.
class BusySpinner : public QWidget
{
    Q_OBJECT

public:
    explicit BusySpinner(int diameter, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
    int m_angle = 0;
};
