#pragma once

#include <QPlainTextEdit>

// The commit message field: grows from one to four lines, Return submits,
// Shift+Return starts a new line, and Ctrl+Return is left to the panel's
// Commit shortcut.
class CommitMessageEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    static constexpr int MaxLines = 4;

    explicit CommitMessageEdit(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void submitted();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int heightForLines(int lines) const;
    void fitHeight();
};
