/*
 * Draws the floating bar, builds its items and turns mouse events on them into moves of the whole
 * bar. Construction builds the items, then colours, shapes and places the bar, since each of these
 * steps uses what the one before made. From then on the event filter takes two streams: a resize
 * of the parent re-settles the bar, and mouse events on the bar or its items go to dragEvent,
 * which moves it and ends in finishDrag. The docked place decides orientation and resting centre,
 * and placeAt turns a centre into a position. The drag record exists from press to release, and
 * while it is set settle leaves the bar alone.
 */
#include "design-screen/FloatingToolbar.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/SpecTextFonts.h"
#include "design-screen/ToolbarButton.h"
#include "platform/ReduceMotion.h"
#include "theme/Color.h"

#include <QBoxLayout>
#include <QEasingCurve>
#include <QFontInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <cmath>

namespace {

constexpr double ShadowOpacity = 0.4;
constexpr double ShadowBlur = 8;
constexpr double ShadowDrop = 3;
// The bar's translucent body over the canvas.
constexpr double BodyOpacity = 0.85;
constexpr double HandleOpacity = 0.6;
// A gentle overshoot, close to a well-damped spring.
constexpr double GlideOvershoot = 0.6;

// A column takes the horizontal lines and a row the vertical ones, so the grip runs across the
// bar's length.
const QString ColumnHandle = QStringLiteral("line.3.horizontal");
const QString RowHandle = QStringLiteral("line.3.vertical");

// A name that Color cannot resolve gives gray, so a button still gets a usable tint.
QColor systemTint(const char *word)
{
    return Color::fromName(QString::fromLatin1(word)).value_or(Qt::gray);
}

} // namespace

FloatingToolbar::FloatingToolbar(Actions actions, QWidget *canvasArea, ThemeStore &theme, SettingsStore &settings)
    : QWidget(canvasArea)
    , m_theme(theme)
    , m_settings(settings)
    , m_place(ToolbarPlace::stored(settings))
{
    setObjectName(QStringLiteral("floatingToolbar"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setSpacing(Spacing);
    m_layout->setContentsMargins(Padding, Padding, Padding, Padding);
    buildItems(actions);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(Color::withOpacity(Qt::black, ShadowOpacity));
    shadow->setBlurRadius(ShadowBlur);
    shadow->setOffset(0, ShadowDrop);
    setGraphicsEffect(shadow);

    applyTheme();
    applyOrientation();
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &FloatingToolbar::applyTheme);
    // Only the parent's resize is acted on; its mouse events never start a drag.
    if (canvasArea)
        canvasArea->installEventFilter(this);
    // Needs the size applyOrientation has just set, because both the resting centre and the corner
    // derived from it depend on it.
    placeAt(restingCenter(), false);
}

void FloatingToolbar::buildItems(const Actions &actions)
{
    m_handle = new QLabel(this);
    m_handle->setObjectName(QStringLiteral("toolbarHandle"));
    m_handle->setAlignment(Qt::AlignCenter);
    m_handle->setCursor(Qt::OpenHandCursor);
    m_layout->addWidget(m_handle, 0, Qt::AlignCenter);
    watchForDrags(m_handle);
    // The bar watches itself too, so a press on the padding between the items also starts a drag.
    watchForDrags(this);

    m_addMenu = new AddElementMenu(m_theme, QStringLiteral("Add"), actions.onAdd, this);
    m_layout->addWidget(m_addMenu, 0, Qt::AlignCenter);
    watchForDrags(m_addMenu);

    // In the order of Item.
    addButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), actions.onUndo);
    addButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo"), actions.onRedo);
    addButton(QStringLiteral("list.bullet.indent"), QStringLiteral("Layers"), actions.onLayers);
    addButton(QStringLiteral("square.and.arrow.down"), QStringLiteral("Save"), actions.onSave);
    addButton(QStringLiteral("square.and.arrow.down.on.square"), QStringLiteral("As\u2026"), actions.onSaveAs);
    addButton(QStringLiteral("checkmark"), QStringLiteral("Done"), actions.onDone);
    setFlags(false, false, false);
}

ToolbarButton *FloatingToolbar::addButton(const QString &symbol, const QString &caption, const Action &action)
{
    auto *button = new ToolbarButton(symbol, caption, Qt::gray, this);
    // The ellipsis is dropped from the object name, so the "As…" button is named "toolbarAs".
    button->setObjectName(QStringLiteral("toolbar") + QString(caption).remove(QChar(0x2026)));
    connect(button, &QAbstractButton::clicked, this, [action] {
        // Calling an empty std::function throws, so a button without an action does nothing when
        // clicked.
        if (action)
            action();
    });
    m_layout->addWidget(button, 0, Qt::AlignCenter);
    m_buttons.append(button);
    watchForDrags(button);
    return button;
}

void FloatingToolbar::watchForDrags(QWidget *widget)
{
    widget->installEventFilter(this);
}

ToolbarButton *FloatingToolbar::button(Item item) const
{
    // The enum value is the index into the list, so Item and the addButton calls must keep the
    // same order. An index past the end gives null.
    return m_buttons.value(static_cast<int>(item));
}

// Layers, Save As and Done are not touched here, so they stay enabled whatever the document's
// state.
void FloatingToolbar::setFlags(bool dirty, bool canUndo, bool canRedo)
{
    button(Item::undo)->setEnabled(canUndo);
    button(Item::redo)->setEnabled(canRedo);
    button(Item::save)->setEnabled(dirty);
}

void FloatingToolbar::applyTheme()
{
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    button(Item::undo)->setTint(systemTint("orange"));
    button(Item::redo)->setTint(systemTint("orange"));
    button(Item::layers)->setTint(systemTint("purple"));
    button(Item::save)->setTint(accent);
    button(Item::saveAs)->setTint(systemTint("blue"));
    button(Item::done)->setTint(accent);
    applyOrientation();
    update();
}

void FloatingToolbar::applyOrientation()
{
    const bool row = horizontal();
    const QColor handleColour = Color::withOpacity(Color::fromHex(m_theme.palette().plain), HandleOpacity);
    m_handle->setPixmap(
        SymbolIcons::pixmap(row ? RowHandle : ColumnHandle, handleColour, QFontInfo(SpecTextFonts::system(HandlePointSize, SpecFontWeight::bold)).pixelSize(),
                            devicePixelRatioF()));
    m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // The column is too narrow for the label beside the plus.
    m_addMenu->setCompact(!row);
    // One axis is fixed and the other freed. The freed axis still carries the limits of the former
    // shape, so without the reset a column turned into a row would stay 64 wide.
    if (row) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        setFixedHeight(RowHeight);
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        setFixedWidth(ColumnWidth);
    }
    // The layout must take in the new direction and items before sizeHint is read. The bounds then
    // force the fixed axis: a row comes out exactly 60 high, whatever the hint says.
    m_layout->activate();
    resize(sizeHint().expandedTo(minimumSize()).boundedTo(maximumSize()));
}

QPointF FloatingToolbar::restingCenter() const
{
    const QWidget *area = parentWidget();
    const QSizeF canvas = area ? QSizeF(area->size()) : QSizeF();
    return m_place.restingCenter(canvas, QSizeF(size()));
}

void FloatingToolbar::settle()
{
    if (!m_drag)
        placeAt(restingCenter(), false);
}

void FloatingToolbar::placeAt(const QPointF &center, bool glide, bool turned)
{
    // From centre to top-left corner: a bar 64 by 300 centred at (42, 400) goes to (10, 250).
    const QPoint target(qRound(center.x() - width() / 2.0), qRound(center.y() - height() / 2.0));
    // A glide still running would go on writing the position and undo the move below.
    if (m_glide)
        m_glide->stop();
    if (!glide || reduceMotion() || pos() == target) {
        move(target);
        return;
    }
    // No start value is set, so the glide begins wherever the bar is when it starts. The animation
    // deletes itself once stopped, and the QPointer m_glide then turns null.
    auto *animation = new QPropertyAnimation(this, "pos", this);
    animation->setDuration(turned ? TurnMs : GlideMs);
    QEasingCurve curve(turned ? QEasingCurve::InOutQuad : QEasingCurve::OutBack);
    if (!turned)
        curve.setOvershoot(GlideOvershoot);
    animation->setEasingCurve(curve);
    animation->setEndValue(target);
    m_glide = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool FloatingToolbar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            settle();
        return QWidget::eventFilter(watched, event);
    }
    return dragEvent(watched, event) || QWidget::eventFilter(watched, event);
}

bool FloatingToolbar::dragEvent(QObject *watched, QEvent *event)
{
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        // A press an item leaves untaken reaches the bar as well; it is the
        // same press, not a new one.
        const bool samePress = m_drag && watched == this && m_drag->pressedAt == mouse->globalPosition();
        // The start is the resting centre, not the current position, so a bar caught in mid-glide
        // follows the pointer from where it was heading.
        if (mouse->button() == Qt::LeftButton && !samePress)
            m_drag = Drag{mouse->globalPosition(), restingCenter()};
        return false;
    }
    if (!m_drag)
        return false;
    // Measured in global coordinates, because the bar moves under the pointer and local ones would
    // shift with it.
    const QPointF delta = mouse->globalPosition() - m_drag->pressedAt;
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        // A move of (1, 1) is about 1.4 long and stays a click; (2, 0) starts the drag. Once
        // moving, the distance is no longer checked, so coming back to the start does not turn it
        // into a click again.
        if (!m_drag->moving && std::hypot(delta.x(), delta.y()) < DragDistance)
            return false;
        if (!m_drag->moving) {
            m_drag->moving = true;
            // The press becomes a drag: the button under it must not click.
            if (auto *pressed = qobject_cast<QAbstractButton *>(watched))
                pressed->setDown(false);
        }
        placeAt(m_drag->startCenter + delta, false);
        return true;
    }
    if (mouse->button() != Qt::LeftButton)
        return false;
    const bool moved = m_drag->moving;
    // Must run before the reset, as finishDrag reads the start centre. Returning true after a drag
    // keeps the release from the button.
    if (moved)
        finishDrag(delta);
    m_drag.reset();
    return moved;
}

void FloatingToolbar::finishDrag(const QPointF &delta)
{
    const QWidget *area = parentWidget();
    const QSizeF canvas = area ? QSizeF(area->size()) : QSizeF();
    // Without a dock the old place stays and is not stored again, and the bar glides back to it.
    const auto docked = m_place.dockAfterDrag(m_drag->startCenter + delta, canvas);
    // Compared before m_place is replaced, since horizontal() reads it.
    const bool turned = docked && docked->horizontal() != horizontal();
    if (docked) {
        m_place = *docked;
        m_place.store(m_settings);
    }
    // Resizing keeps the top-left corner, so the bar is moved back onto its old centre; otherwise
    // it would jump sideways before gliding.
    if (turned) {
        // The new shape first, then the glide to where it rests.
        const QPoint centre = geometry().center();
        applyOrientation();
        move(centre - QPoint(width() / 2, height() / 2));
    }
    placeAt(restingCenter(), true, turned);
}

void FloatingToolbar::mousePressEvent(QMouseEvent *event)
{
    // Taken so the drag's moves and release come to the bar, not the tab.
    event->accept();
}

void FloatingToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Palette palette = m_theme.palette();
    QPainterPath body;
    // The half-pixel inset centres the 1-wide border on whole pixels: in a bar 64 wide the path
    // runs from 0.5 to 63.5 and the stroke fills 0 to 1 and 63 to 64, with nothing cut off at the
    // edge.
    body.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), CornerRadius, CornerRadius);
    painter.fillPath(body, Color::withOpacity(Color::fromHex(palette.background), BodyOpacity));
    painter.setPen(QPen(Color::withOpacity(Color::fromHex(palette.plain), BorderOpacity), 1));
    painter.drawPath(body);
}
