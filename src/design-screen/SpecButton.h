#pragma once

#include <QAbstractButton>
#include <QColor>

// A spec button drawn by hand: filled, bordered, plain or a link, tinted,
// dimmed when disabled, without the platform's button chrome.
class SpecButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Look { filled, bordered, plain, link };

    SpecButton(const QString &title, Look look, const QColor &tint, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    QColor tint() const { return m_tint; }
    // Background opacity of a filled button, text opacity of the others.
    qreal shownOpacity() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QMargins padding() const;

    Look m_look;
    QColor m_tint;
};
