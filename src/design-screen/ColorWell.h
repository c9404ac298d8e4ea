#pragma once

#include <QColor>
#include <QToolButton>

class QColorDialog;

// A colour swatch that opens a colour dialog without an opacity control.
// Every colour the user passes through in the dialog is reported once.
class ColorWell : public QToolButton
{
    Q_OBJECT

public:
    static constexpr int Width = 40;

    explicit ColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    // Shows a colour; reports nothing.
    void setColor(const QColor &color);
    // The open dialog, if any.
    QColorDialog *dialog() const { return m_dialog; }

signals:
    void colorPicked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openDialog();

    QColor m_color;
    QColorDialog *m_dialog = nullptr;
};
