#pragma once

#include <QDialog>
#include <QString>
#include <QUuid>

class QTextEdit;
class ThemeStore;

// What the diff sheet is shown for: a new id for every presentation.
struct DiffBox
{
    QUuid id;
    QString title;
    QString text;
};

// The diff of one file, coloured line by line, in a read-only selectable
// monospaced view inside the sheet chrome; closing it is its only action.
class DiffSheet : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MinimumWidth = 620;
    static constexpr int MinimumHeight = 460;

    DiffSheet(const DiffBox &box, ThemeStore &theme, QWidget *parent = nullptr);

    const DiffBox &box() const { return m_box; }
    QTextEdit *textView() const { return m_text; }

    QSize sizeHint() const override { return {MinimumWidth + 140, MinimumHeight + 100}; }

private:
    DiffBox m_box;
    QTextEdit *m_text;
};
