#pragma once

#include <QPlainTextEdit>

// A read-only, selectable block of wrapped plain text that is as tall as
// its wrapped lines at its width, up to a most, and scrolls beyond it: a long
// line that wraps shows whole instead of its first line only.
class GrowingTextBox : public QPlainTextEdit
{
    Q_OBJECT

public:
    GrowingTextBox(const QString &text, int maxHeight, QWidget *parent = nullptr);

protected:
    // Also called when the viewport's width changes.
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    int m_maxHeight;
};
