#pragma once

#include <QAbstractButton>
#include <QColor>

// One item of a spec tab bar: a symbol over its label, in the bar's colour
// when selected.
class SpecTabItem : public QAbstractButton
{
    Q_OBJECT

public:
    SpecTabItem(const QString &icon, const QString &label, const QColor &color, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QColor shownColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
    bool m_selected = false;
};
