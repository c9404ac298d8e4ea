#pragma once

#include "design-screen/WireframeGrid.h"
#include "design/WireframeScreen.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

class ImageFileCache;
class SpecState;
class ThemeStore;
class UISpecStore;
class WireframeCard;

// The flow map of the project's screens: a card with a live preview for
// every spec the store lists, arrows between cards for the navigation
// actions, and a click on a card opening that screen. The previews have a
// state and a store of their own, so nothing in them touches the document;
// they are built as their cards come near the view, not all at once.
class WireframeView : public QWidget
{
    Q_OBJECT

public:
    // The cards' previews take their pictures from `images`, which outlives the view.
    WireframeView(UISpecStore &store, ThemeStore &theme, ImageFileCache &images, QWidget *parent = nullptr);

    // Reads every listed spec again and rebuilds the map.
    void reload();
    void openScreen(const QString &id);

    const QList<WireframeScreen> &screens() const { return m_screens; }
    UISpecStore &previewStore() const { return *m_previewStore; }
    SpecState &previewState() const { return *m_previewState; }
    // Null while the other one shows.
    QWidget *emptyState() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }
    WireframeGrid *grid() const { return m_grid; }
    QList<WireframeCard *> cards() const { return m_cards; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildEmptyState();
    QScrollArea *buildGrid();
    QWidget *buildCell(const WireframeScreen &screen, WireframeCard *card);
    void showContent(QWidget *content);
    // Previews for the cards in view and one view's length around it.
    void buildCardsNearView();
    void markOpenCard();

    ThemeStore &m_theme;
    UISpecStore &m_store;
    ImageFileCache &m_images;
    SpecState *m_previewState;
    UISpecStore *m_previewStore;
    QObject *m_trees = nullptr;
    QList<WireframeScreen> m_screens;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_empty;
    QPointer<QScrollArea> m_scroll;
    QPointer<WireframeGrid> m_grid;
    QList<WireframeCard *> m_cards;
};
