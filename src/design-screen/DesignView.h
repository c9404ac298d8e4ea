#pragma once

#include "design-screen/DesignTabModel.h"
#include "design-screen/DesignToolbarActions.h"
#include "design-screen/LayersView.h"
#include "design-screen/SpecRenderer.h"
#include "design/SpecNode.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

class DesignAlerts;
class ImageFileCache;
class LaterPass;
class MermaidView;
class ProjectStore;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class SettingsStore;
class SpecNode;
class ThemeStore;
class UISpecStore;

// The Design tab: a header with the screen menu, the unsaved dot and the
// mode and Edit buttons over the main content (flow map, spec error,
// diagram, the open screen or the empty state). While editing, the floating
// toolbar lies over the content and the inspector of the selected element
// sits below the canvas. Everything shown comes from the shared store; the
// tab's own flags live in its model.
class DesignView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int InspectorMaxHeight = 320;
    static constexpr int EditAnimationMs = 200;
    static constexpr int StepAnimationMs = 150;

    // `settings` keeps where the toolbar rests; the canvas and the inspector
    // take pictures from `images`; the toolbar and the inspector fade in
    // passes of `later`, the window's queue of put-off work. All outlive the view.
    DesignView(UISpecStore &store, ProjectStore &project, ThemeStore &theme, SettingsStore &settings,
               ImageFileCache &images, LaterPass &later, QWidget *parent = nullptr);

    DesignTabModel &model() const { return *m_model; }
    DesignAlerts &alerts() const { return *m_alerts; }
    // What the toolbar's buttons do.
    DesignToolbarActions toolbarActions();

    QToolButton *screenMenuButton() const { return m_menuButton; }
    QMenu *screenMenu() const { return m_menu; }
    QWidget *dirtyDot() const { return m_dirtyDot; }
    QPushButton *modeButton() const { return m_modeButton; }
    QPushButton *editButton() const { return m_editButton; }
    // The page of the main content shown now.
    QWidget *currentContent() const;
    QWidget *emptyState() const { return m_emptyState; }
    QWidget *errorView() const { return m_errorView; }
    QWidget *flowView() const { return m_flowView; }
    QWidget *canvasPage() const { return m_canvasPage; }
    MermaidView *mermaidView() const { return m_mermaid; }
    SpecRenderer *renderer() const { return m_renderer; }
    // The floating toolbar, the top child widget over the content.
    QWidget *toolbar() const { return m_toolbar; }
    // Below the canvas: holds the inspector of the selected element.
    QWidget *inspectorPlace() const { return m_inspectorPlace; }
    QWidget *inspector() const { return m_inspector; }
    // The layers sheet while it is open.
    LayersView *layersSheet() const { return m_layers; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void addHistoryShortcuts();
    QWidget *buildHeader();
    QWidget *buildEmptyState();
    QWidget *buildErrorView();
    QWidget *buildCanvasPage();
    QWidget *makeToolbar();
    QWidget *makeInspector(SpecNode &node);
    QWidget *makeFlowView();

    void showHeader();
    void fillScreenMenu();
    void showContent();
    void showRenderer();
    QColor canvasTint() const;
    void showInspector();
    void showToolbar();
    void placeToolbar();
    void showLayers();
    void applyTheme();
    void rebuildRendererLater();
    // Fades a picture of the content out while the new state shows.
    void animateContent(int durationMs);

    UISpecStore &m_store;
    ThemeStore &m_theme;
    SettingsStore &m_settings;
    ImageFileCache &m_images;
    LaterPass &m_later;
    DesignTabModel *m_model;
    DesignAlerts *m_alerts;

    QWidget *m_header = nullptr;
    QToolButton *m_menuButton = nullptr;
    QMenu *m_menu = nullptr;
    QWidget *m_dirtyDot = nullptr;
    QPushButton *m_modeButton = nullptr;
    QPushButton *m_editButton = nullptr;

    QStackedWidget *m_content = nullptr;
    QWidget *m_flowView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_diagramPage = nullptr;
    MermaidView *m_mermaid = nullptr;
    QWidget *m_canvasPage = nullptr;
    QScrollArea *m_canvas = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_inspectorDivider = nullptr;
    QWidget *m_inspectorPlace = nullptr;
    QPointer<QWidget> m_inspector;
    QPointer<SpecNode> m_inspectedNode; // null once the node is gone
    QPointer<SpecRenderer> m_renderer;
    QWidget *m_toolbar = nullptr;
    QPointer<LayersView> m_layers;
    bool m_rebuildQueued = false;
    // Labels drawn in the text colour at an opacity.
    QList<std::pair<QLabel *, double>> m_fadedLabels;
};
