#pragma once

#include <QWidget>

// The dashed accent outline of the element selected on the canvas; never
// takes a click.
class SpecSelectionOutline : public QWidget
{
    Q_OBJECT

public:
    explicit SpecSelectionOutline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
