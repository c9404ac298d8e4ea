#pragma once

#include "theme/ThemeStore.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class LayerRow;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SpecNode;
class UISpecStore;
class WindowControls;

// The layers sheet of the Design tab: every node of the open screen as an
// indented row, in pre-order. Picking a row selects that node (also one
// dragged far off the canvas), turns editing on and closes the sheet. It
// never changes the document: no node, no unsaved mark, no undo step.
// Rebuilt whenever the tree, the selection or the theme changes.
class LayersView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 380;
    static constexpr int MinimumHeight = 420;
    static constexpr int Padding = 16;
    static constexpr int Spacing = 10;
    static constexpr int RowSpacing = 2;
    static constexpr auto Title = "Layers";
    static constexpr auto Hint =
        "Tap an element to select it \u2014 even one that's off-screen. Then fix its size or position in the inspector.";
    static constexpr auto NoScreenText = "No screen loaded";

    LayersView(ThemeStore &theme, UISpecStore &store, QWidget *parent = nullptr);

    // The symbol for a node kind, matched lower-cased; "square" for kinds
    // the table does not name.
    static QString kindSymbol(const QString &type);

    // The rows as shown, top to bottom.
    QList<LayerRow *> rows() const;
    QLabel *emptyLabel() const { return m_empty; }
    QPushButton *doneButton() const { return m_done; }
    WindowControls *windowControls() const { return m_controls; }

private:
    void buildHeader(QVBoxLayout *layout);
    void scheduleRebuild();
    void rebuild();
    void addRows(SpecNode &node, int depth);
    void watchTree(SpecNode &node);
    void pick(LayerRow *row);
    void applyTheme();

    ThemeStore &m_theme;
    UISpecStore &m_store;
    WindowControls *m_controls = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_done = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    QList<QPointer<SpecNode>> m_watched;
    bool m_rebuildPending = false;
};
