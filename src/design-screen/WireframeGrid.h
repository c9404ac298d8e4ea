#pragma once

#include <QList>
#include <QWidget>

class ThemeStore;
class WireframeArrows;
class WireframeCard;
struct WireframeScreen;

// The flow map's grid: one cell per screen (its card and captions) in as
// many columns as fit, each at least a card wide, under the arrow overlay.
// Takes the height its width needs, so a scroll area can hold it.
class WireframeGrid : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ColumnGap = 34;
    static constexpr int RowGap = 40;
    static constexpr int Padding = 28;

    explicit WireframeGrid(ThemeStore &theme, QWidget *parent = nullptr);

    // Takes the cells; `cards` are inside them, in the order of `screens`.
    void setCells(const QList<WireframeScreen> &screens, const QList<QWidget *> &cells, const QList<WireframeCard *> &cards);
    WireframeArrows *arrows() const { return m_arrows; }

    // Builds the previews of the cards that meet the area (grid coordinates).
    void buildCardsWithin(const QRect &area);

    static int columnCount(int width, int cellWidth);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The cells took their places for the grid's width.
    void cellsPlaced();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int cellWidth() const;
    int rowHeight() const;
    void placeCells();

    QList<WireframeScreen> m_screens;
    QList<QWidget *> m_cells;
    QList<WireframeCard *> m_cards;
    WireframeArrows *m_arrows;
};
