#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QUuid>

class SpecNode;

// One row of the layers list: a flat button as wide as the list whose fill
// (the accent, when selected) also covers the indentation, holding the
// kind's symbol, the node's title on one elided line and, for a node far
// from its place, an eye mark.
class LayerRow : public QAbstractButton
{
    Q_OBJECT

public:
    struct Look
    {
        QColor accent;
        QColor text;
        QColor farMark;
    };

    static constexpr int IndentPerLevel = 16;
    static constexpr int HorizontalPadding = 8;
    static constexpr int VerticalPadding = 6;
    static constexpr double SymbolPointSize = 13;
    static constexpr int SymbolFrame = 18;
    static constexpr double FarMarkPointSize = 11;
    static constexpr int Spacing = 8;
    static constexpr double CornerRadius = 7;
    static constexpr double TitlePointSize = 13;

    LayerRow(const SpecNode &node, int depth, bool selected, const Look &look, QWidget *parent = nullptr);

    QUuid nodeID() const { return m_nodeID; }
    int depth() const { return m_depth; }
    bool selected() const { return m_selected; }
    QString symbol() const { return m_symbol; }
    const Look &look() const { return m_look; }
    // The node's title as shown: on one line, not yet elided.
    QString title() const { return text(); }
    bool farMark() const { return m_far; }
    // Where the row's content starts: padding plus indentation.
    int contentLeft() const;
    // The title as it fits the row's width now.
    QString shownTitle() const;

    // Line breaks and tabs of spec text become spaces.
    static QString oneLine(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRect titleRect() const;
    QFont titleFont() const;
    // A symbol as tall as a letter of the point size.
    static int symbolSide(double pointSize);

    QUuid m_nodeID;
    int m_depth;
    bool m_selected;
    QString m_symbol;
    bool m_far;
    Look m_look;
};
