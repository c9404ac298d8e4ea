#pragma once

#include <QAbstractButton>

// An on/off switch with its label: a green track when on, whatever the
// element asks for; the label in the theme's text colour.
class SpecToggle : public QAbstractButton
{
    Q_OBJECT

public:
    static const QColor onColor;

    explicit SpecToggle(const QString &label, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QColor labelColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
