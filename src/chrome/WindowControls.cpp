/*
 * Draws a row of round buttons and decides by distance from their centres which one a press
 * belongs to. The circles themselves ignore the mouse: the row takes the presses, and an event
 * filter on the parent brings in those that land just outside it. Both paths lead to press(),
 * which remembers the button in m_pressed, and release(), which clicks it only if the pointer is
 * still on the same one. The filter has to move along whenever the row gets another parent.
 */
#include "chrome/WindowControls.h"

#include "chrome/FilledCircle.h"

#include <QEvent>
#include <QMouseEvent>

#include <cmath>

namespace {

// One circle: painted in its colour, no bezel, no hover or pressed look.
// Presses reach it through WindowControls' hit test, not its own square.
class Dot : public QAbstractButton
{
public:
    Dot(const QColor &colour, const QString &label, QWidget *parent)
        : QAbstractButton(parent)
        , m_colour(colour)
    {
        setAccessibleName(label);
        setToolTip(label);
        setFocusPolicy(Qt::NoFocus);
        // Lets the mouse through to the row behind; the click() made in release() still emits
        // clicked.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override { paintFilledCircle(this, m_colour); }

private:
    QColor m_colour;
};

} // namespace

WindowControls::WindowControls(Action onClose, Action onMinimise, Action onZoom, double size, double gap,
                               QWidget *parent)
    : QWidget(parent)
    , m_size(size)
    , m_gap(gap)
{
    const std::pair<Button, Action> wanted[] = {{Button::close, std::move(onClose)},
                                                {Button::minimise, std::move(onMinimise)},
                                                {Button::zoom, std::move(onZoom)}};
    for (const auto &[button, action] : wanted) {
        if (!action)
            continue; // left out entirely: the other circles close up
        auto *dot = new Dot(colour(button), accessibilityLabel(button), this);
        connect(dot, &QAbstractButton::clicked, this, [action = action] { action(); });
        // Counts the circles placed so far, not the enum values: with minimise left out, zoom gets
        // index 1 and, at size 12 and gap 8, starts at x = 20.
        const int index = int(m_entries.size());
        dot->setGeometry(qRound(index * (m_size + m_gap)), qRound(VerticalPadding), qRound(m_size), qRound(m_size));
        m_entries.append({button, dot});
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_NoSystemBackground);
    watchParent();
}

WindowControls::~WindowControls()
{
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
}

QColor WindowControls::colour(Button button)
{
    switch (button) {
    case Button::close:
        return QColor::fromRgbF(1.0f, 0.37f, 0.34f);
    case Button::minimise:
        return QColor::fromRgbF(1.0f, 0.74f, 0.18f);
    case Button::zoom:
        return QColor::fromRgbF(0.16f, 0.78f, 0.25f);
    }
    return {};
}

QString WindowControls::accessibilityLabel(Button button)
{
    switch (button) {
    case Button::close:
        return QStringLiteral("Close");
    case Button::minimise:
        return QStringLiteral("Minimise");
    case Button::zoom:
        return QStringLiteral("Zoom");
    }
    return {};
}

QList<WindowControls::Button> WindowControls::buttons() const
{
    QList<Button> out;
    for (const Entry &entry : m_entries)
        out.append(entry.button);
    return out;
}

QAbstractButton *WindowControls::buttonWidget(Button button) const
{
    for (const Entry &entry : m_entries) {
        if (entry.button == button)
            return entry.widget;
    }
    return nullptr;
}

QRectF WindowControls::dotRect(Button button) const
{
    const QAbstractButton *widget = buttonWidget(button);
    return widget ? QRectF(widget->geometry()) : QRectF();
}

std::optional<WindowControls::Button> WindowControls::buttonAt(const QPointF &point) const
{
    // At size 12 the reach is 6 + 9 = 15. With a gap of 8 the centres are 20 apart, so a point 7
    // to the right of the first centre is 13 from the second and within reach of both; the
    // backward walk gives it to the second.
    const double reach = m_size / 2.0 + HitSlop;
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        const QPointF centre = QRectF(it->widget->geometry()).center();
        if (std::hypot(point.x() - centre.x(), point.y() - centre.y()) <= reach)
            return it->button;
    }
    return std::nullopt;
}

QSize WindowControls::sizeHint() const
{
    const qsizetype count = m_entries.size();
    // Gaps lie only between circles: three at size 12 and gap 8 make 3 * 12 + 2 * 8 = 52. An empty
    // row needs its own case, or its width would be minus one gap.
    const double width = count == 0 ? 0.0 : count * m_size + (count - 1) * m_gap;
    return QSize(qRound(width), qRound(m_size + 2 * VerticalPadding));
}

bool WindowControls::press(const QPointF &point)
{
    // A miss is stored too, so it clears a press that never got its release.
    m_pressed = buttonAt(point);
    return m_pressed.has_value();
}

bool WindowControls::release(const QPointF &point)
{
    // Emptied before the click, so the action runs with no press pending.
    const std::optional<Button> pressed = std::exchange(m_pressed, std::nullopt);
    if (!pressed)
        return false;
    if (buttonAt(point) == pressed) {
        if (QAbstractButton *widget = buttonWidget(*pressed))
            widget->click();
    }
    // True even if the pointer slid off and nothing was clicked: the release belongs to a press
    // taken here.
    return true;
}

void WindowControls::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && press(event->position()))
        event->accept();
    else
        event->ignore();
}

void WindowControls::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && release(event->position()))
        event->accept();
    else
        event->ignore();
}

// Presses just outside the row land on the parent: the part of each
// clickable circle that lies beyond this widget is caught there.
bool WindowControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_watchedParent || !isVisible())
        return QWidget::eventFilter(watched, event);
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    // With the row at (10, 8), a parent press at (5, 14) becomes (-5, 6): outside the row, yet
    // about 12.5 from a first circle of size 12 centred at (6, 12), so within its reach of 15.
    const QPointF local = mouse->position() - QPointF(pos());
    // True keeps the event from the parent; a press that hits no circle goes on to it as usual.
    if (event->type() == QEvent::MouseButtonPress)
        return press(local);
    return release(local);
}

bool WindowControls::event(QEvent *event)
{
    // Qt sends this after the change, so parentWidget() already gives the new parent.
    if (event->type() == QEvent::ParentChange)
        watchParent();
    return QWidget::event(event);
}

void WindowControls::watchParent()
{
    if (m_watchedParent == parentWidget())
        return;
    if (m_watchedParent)
        m_watchedParent->removeEventFilter(this);
    m_watchedParent = parentWidget();
    if (m_watchedParent)
        m_watchedParent->installEventFilter(this);
}
