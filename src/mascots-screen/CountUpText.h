#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

// One centred line of text whose changing part rolls upwards when it
// changes, as a counter that counts up: the old digits rise and fade out
// while the new ones rise in from below. The parts both texts share at their
// ends stay where they are.
class CountUpText : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qreal roll READ roll WRITE setRoll)

public:
    static constexpr int RollMs = 300;

    explicit CountUpText(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // Rolls to `text` while the view is shown (at once when hidden or under
    // reduced motion).
    void setText(const QString &text);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // 0 when a change has just begun, 1 when it is over.
    qreal roll() const { return m_roll; }
    void setRoll(qreal roll);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    QString m_previous;
    QColor m_color;
    qreal m_roll = 1.0;
    QPropertyAnimation *m_animation;
};
