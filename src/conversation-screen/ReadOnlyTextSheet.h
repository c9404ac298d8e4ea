#pragma once

#include <QDialog>
#include <QPlainTextEdit>
#include <QString>

class ThemeStore;

// A long text in a native read-only view with a Close button: no web engine
// and no editing, however long the text is. The card and request sheets are
// its two forms.
class ReadOnlyTextSheet : public QDialog
{
    Q_OBJECT

public:
    QPlainTextEdit *textView() const { return m_text; }
    QSize sizeHint() const override { return {760, 560}; }

protected:
    ReadOnlyTextSheet(const QString &text, const ThemeStore &theme, QPlainTextEdit::LineWrapMode wrap,
                      QWidget *parent);

private:
    QPlainTextEdit *m_text;
};
