#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

// The row of small coloured circle buttons that sheets and panes draw in
// place of a system title bar: close, minimise and zoom, each shown only when
// its action is given. The circles sit `gap` apart and are `size` wide, yet
// each reacts to a press up to 9 points outside its drawn edge (a circle of
// diameter size + 18) without taking that space in the layout; presses just
// outside the row reach it through its parent. No hover or pressed look.
class WindowControls : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;
    enum class Button { close, minimise, zoom };

    static constexpr double VerticalPadding = 6.0;
    static constexpr double HitSlop = 9.0;

    WindowControls(Action onClose, Action onMinimise, Action onZoom, double size, double gap,
                   QWidget *parent = nullptr);
    ~WindowControls() override;

    static QColor colour(Button button);
    static QString accessibilityLabel(Button button);

    double dotSize() const { return m_size; }
    double gap() const { return m_gap; }
    // The buttons shown, left to right.
    QList<Button> buttons() const;
    QAbstractButton *buttonWidget(Button button) const;
    // The drawn circle of a shown button, in this widget's coordinates.
    QRectF dotRect(Button button) const;
    // The button whose clickable circle holds the point (this widget's
    // coordinates, possibly outside it); where two circles overlap the later
    // one wins, as it lies on top.
    std::optional<Button> buttonAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Entry
    {
        Button button;
        QAbstractButton *widget;
    };

    bool press(const QPointF &point);
    bool release(const QPointF &point);
    void watchParent();

    double m_size;
    double m_gap;
    QList<Entry> m_entries;
    std::optional<Button> m_pressed;
    QPointer<QWidget> m_watchedParent;
};
