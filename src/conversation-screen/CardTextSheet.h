#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class ThemeStore;

// The whole text of a card too large to draw, in a native read-only view:
// no web engine is involved, however long it is.
class CardTextSheet : public QDialog
{
    Q_OBJECT

public:
    CardTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent = nullptr);

    QPlainTextEdit *textView() const { return m_text; }
    QSize sizeHint() const override { return {760, 560}; }

private:
    QPlainTextEdit *m_text;
};
