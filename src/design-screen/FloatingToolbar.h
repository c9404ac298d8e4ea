#pragma once

#include "config/SettingsStore.h"
#include "design-screen/AddElementMenu.h"
#include "design-screen/DesignToolbarActions.h"
#include "design-screen/ToolbarPlace.h"
#include "theme/ThemeStore.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QPropertyAnimation;
class ToolbarButton;

// The bar that floats over the Design tab while a screen is edited: a drag
// handle, the add-element menu and the buttons Undo, Redo, Layers, Save,
// Save As and Done. A child widget of the tab placed with move(), never a
// window of its own.
//
// A press anywhere on the bar, also on a button, turns into a drag once the
// pointer has moved 2 points; such a press never clicks the button under it.
// Let go near an edge of the tab, the bar docks there (a column at the left
// or right, a row at the top or bottom); the place is kept in the settings
// store, so the bar comes back where it was left. It glides to its new place
// unless the desktop asks for reduced motion. The bar does no document work:
// each button calls the action handed in.
class FloatingToolbar : public QWidget
{
    Q_OBJECT

public:
    using Action = std::function<void()>;

    using Actions = DesignToolbarActions;

    enum class Item { undo, redo, layers, save, saveAs, done };

    static constexpr int Spacing = 10;
    static constexpr int Padding = 10;
    static constexpr int RowHeight = 60;
    static constexpr int ColumnWidth = 64;
    static constexpr double CornerRadius = 16;
    static constexpr double BorderOpacity = 0.12;
    static constexpr double HandlePointSize = 13;
    static constexpr int DragDistance = 2;
    static constexpr int GlideMs = 320;
    static constexpr int TurnMs = 200;

    // `canvasArea` is the tab the bar floats over; it becomes the parent.
    FloatingToolbar(Actions actions, QWidget *canvasArea, ThemeStore &theme, SettingsStore &settings);

    // The document's flags, as the tab reads them from its store.
    void setFlags(bool dirty, bool canUndo, bool canRedo);

    ToolbarPlace place() const { return m_place; }
    bool horizontal() const { return m_place.horizontal(); }
    ToolbarButton *button(Item item) const;
    QLabel *handle() const { return m_handle; }
    AddElementMenu *addMenu() const { return m_addMenu; }
    // Where the bar's centre rests in the tab now (no drag in progress).
    QPointF restingCenter() const;
    // Puts the bar at its resting place at once, as after the tab's resize.
    void settle();
    // The running glide to a new place, if any.
    QPropertyAnimation *glide() const { return m_glide; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    struct Drag
    {
        QPointF pressedAt; // global
        QPointF startCenter;
        bool moving = false;
    };

    void buildItems(const Actions &actions);
    ToolbarButton *addButton(const QString &symbol, const QString &caption, const Action &action);
    void watchForDrags(QWidget *widget);
    void applyTheme();
    void applyOrientation();
    // Moves the bar so its centre sits at `center`, gliding there or at once.
    void placeAt(const QPointF &center, bool glide, bool turned = false);
    bool dragEvent(QObject *watched, QEvent *event);
    void finishDrag(const QPointF &delta);

    ThemeStore &m_theme;
    SettingsStore &m_settings;
    ToolbarPlace m_place;
    QBoxLayout *m_layout = nullptr;
    QLabel *m_handle = nullptr;
    AddElementMenu *m_addMenu = nullptr;
    QList<ToolbarButton *> m_buttons;
    std::optional<Drag> m_drag;
    QPointer<QPropertyAnimation> m_glide;
};
