#pragma once

#include <QPointer>
#include <QScrollArea>
#include <QString>

#include <memory>

class ImageFileCache;
class InspectorBindings;
class InspectorRows;
class QToolButton;
class QVBoxLayout;
#include "design/SpecNode.h"
class ThemeStore;
class UISpecStore;

// The panel that edits one node of the open screen: its kind and a close
// button, the node actions (add inside, duplicate, move up and down,
// delete), the section of its kind and the layout section. It is rebuilt
// when the node's kind or the theme changes; between rebuilds every row
// follows the node's props by itself.
class InspectorView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr auto NoPropertiesText = "No editable properties";

    // A photo's thumbnail comes from `images`, which outlives the view.
    InspectorView(SpecNode &node, UISpecStore &store, ThemeStore &theme, ImageFileCache &images,
                  QWidget *parent = nullptr);
    ~InspectorView() override;

    SpecNode *node() const { return m_node; }
    const InspectorBindings &bindings() const { return *m_bindings; }

    // The kinds that take children from the editor (compared lower-cased).
    static bool isContainer(const QString &type);

private:
    void rebuild();
    QWidget *headerRow();
    QWidget *actionRow();
    // "Add inside": appends the picked element to this node.
    QWidget *addInsideMenu(QWidget *parent);
    QWidget *propertySection();
    QWidget *divider();
    QToolButton *iconButton(const QString &symbol, const QColor &tint, const QString &name);
    // The arrows are enabled by the node's place among its siblings, read
    // again whenever that parent's children change.
    void refreshMoves();
    void followParent();

    ThemeStore &m_theme;
    QPointer<SpecNode> m_node;
    UISpecStore &m_store;
    ImageFileCache &m_images;
    std::unique_ptr<InspectorBindings> m_bindings;
    std::unique_ptr<InspectorRows> m_rows;
    QWidget *m_content = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QPointer<SpecNode> m_parent;
    QMetaObject::Connection m_parentConnection;
};
