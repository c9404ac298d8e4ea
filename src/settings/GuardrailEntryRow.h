#pragma once

#include <QFrame>

class QLabel;

// One stored site of a guardrail list. Delete or Backspace while it has the
// focus, or Delete in its context menu, asks to remove it; there is no
// confirmation.
class GuardrailEntryRow : public QFrame
{
    Q_OBJECT

public:
    GuardrailEntryRow(const QString &entry, int index, QWidget *parent = nullptr);

    QString entry() const;
    int index() const { return m_index; }

signals:
    void deleteRequested(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_text;
    int m_index;
};
