#pragma once

#include "render/HeightCachingLabel.h"

#include <QList>
#include <QString>

#include <memory>

class QTextLayout;

// A word-wrapped plain label that lays its text out once for each text and
// width, answers its height from that layout and paints from it: QLabel lays
// a plain text out again for its height and again for every paint. Each
// paragraph keeps its own layout, and a new text takes the layouts of the
// paragraphs it shares with the old one: a live reply revealed a little at
// every frame lays out its newest paragraph, not its whole tail. Only a text
// QLabel would draw through its font alone is drawn so (left to right, not
// selectable, enabled, no indent); any other is left to QLabel. Its text
// stays where it is when the label grows or shrinks in height: only a new
// width or a new text repaints it.
class KeptLayoutLabel : public HeightCachingLabel
{
    Q_OBJECT

public:
    explicit KeptLayoutLabel(QWidget *parent = nullptr);
    ~KeptLayoutLabel() override;

    int heightForWidth(int width) const override;
    // Sets the text and repaints only what changed: the lines from the first
    // one that differs down, and a text that lost its first paragraphs is
    // scrolled up by their height first (blitted when the label is opaque).
    // A text the label does not draw itself is repainted whole.
    void showText(const QString &text);
    // Paragraphs laid out since the label was made (tests).
    int paragraphsLaidOut() const { return m_paragraphsLaidOut; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Paragraph
    {
        QString text;
        std::shared_ptr<QTextLayout> layout;
    };

    bool drawsItself() const;
    QRect textRect() const;
    void layOut(int lineWidth) const;
    void forgetLayout();
    void setTextQuietly(const QString &text);
    QRegion changedSince(const QList<Paragraph> &before, const QList<qreal> &topsBefore, qreal heightBefore,
                         int &scrolledBy) const;

    mutable QList<Paragraph> m_paragraphs;
    mutable QString m_laidText;
    mutable int m_laidWidth = -1;
    mutable qreal m_laidHeight = 0;
    mutable qreal m_laidNaturalWidth = 0;
    mutable int m_paragraphsLaidOut = 0;
};
