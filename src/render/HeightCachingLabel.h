#pragma once

#include <QHash>
#include <QLabel>

// A word-wrapped label that remembers its height for each width it was
// asked about. A layout asks every row for its height on each pass, and a
// plain QLabel lays its whole text out again for every answer; with hundreds
// of transcript rows that was most of a frame per new line.
class HeightCachingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit HeightCachingLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;
    void setText(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    mutable QHash<int, int> m_heights;
};
