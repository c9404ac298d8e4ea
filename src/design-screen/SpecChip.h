#pragma once

#include <QAbstractButton>
#include <QColor>

// One capsule of a chip row; the selected chip is filled with the colour.
class SpecChip : public QAbstractButton
{
    Q_OBJECT

public:
    SpecChip(const QString &text, const QColor &color, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QColor backgroundColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    bool m_selected = false;
};
