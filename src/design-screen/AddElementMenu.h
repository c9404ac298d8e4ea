#pragma once

#include "design/UISpecStore.h"
#include "theme/ThemeStore.h"

#include <QToolButton>

#include <functional>

class QMenu;

// The "+" menu button over the element palette: one entry per palette
// element, in palette order, each a symbol beside its label. Picking one
// hands that element's node maker to the pick action; the menu itself
// changes no document. The floating toolbar makes it as "Add", the
// inspector as "Add inside".
class AddElementMenu : public QToolButton
{
    Q_OBJECT

public:
    using NodeMaker = UISpecStore::NodeMaker;
    using PickAction = std::function<void(const NodeMaker &make)>;

    static constexpr int HorizontalPadding = 10;
    static constexpr int CompactHorizontalPadding = 4;
    static constexpr int VerticalPadding = 6;
    static constexpr int CornerRadius = 7;
    static constexpr double FillOpacity = 0.15;
    static constexpr int EntryIconSize = 16;

    AddElementMenu(ThemeStore &theme, const QString &label, PickAction onPick, QWidget *parent = nullptr);

    QMenu *elementMenu() const { return m_menu; }
    // The label under the plus with little side padding, for a narrow
    // column; beside it otherwise.
    void setCompact(bool compact);

private:
    void buildMenu();
    void applyTheme();
    void openMenu();

    ThemeStore &m_theme;
    PickAction m_onPick;
    QMenu *m_menu = nullptr;
    bool m_compact = false;
};
