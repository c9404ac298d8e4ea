#pragma once

#include <QHash>
#include <QTextEdit>

// Read-only, selectable plain text that breaks a run too long for its width
// anywhere, where a word-wrapped label lets it run past its right edge and
// asks its layout for the whole run's width. As tall as its text at the width
// it is given; wheel events go on to the view around it.
class AnywhereWrappingText : public QTextEdit
{
    Q_OBJECT

public:
    explicit AnywhereWrappingText(const QString &text, QWidget *parent = nullptr);

    // The longest stretch of `text` that its line-break rules do not break,
    // in characters.
    static qsizetype longestUnbrokenRun(const QString &text);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);
    // Room left free beside the text.
    void setInsets(int left, int right);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    mutable QHash<int, int> m_heights;
};
