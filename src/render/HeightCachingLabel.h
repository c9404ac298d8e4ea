#pragma once

#include <QHash>
#include <QLabel>

// A word-wrapped label that remembers its height for each width it was
// asked about. A layout asks every row for its height on each pass, and a
// plain QLabel lays its whole text out again for every answer; with hundreds
// of transcript rows that was most of a frame per new line. For a long plain
// text the size hints come from those heights too: QLabel lays the text out
// three to five times over for them (at its narrowest, at 80 characters, on
// one line), some milliseconds for each new text of a live panel. A long
// selectable text is measured on a document of its own: QLabel measures on
// the document it paints, laying it out again at its old width after each
// answer, and for a row not yet sized that old width is a few pixels wide:
// two layouts of one word a line, most of a frame for a 12,000-character row.
class HeightCachingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit HeightCachingLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    bool hintsFromHeights() const;
    bool measuredApart() const;
    int measuredHeight(int width) const;
    void forgetSizes();
    int widestWordWidth() const;
    QSize frameIndent() const;

    mutable QHash<int, int> m_heights;
    mutable QSize m_sizeHint;
    mutable QSize m_minimumSizeHint;
};
