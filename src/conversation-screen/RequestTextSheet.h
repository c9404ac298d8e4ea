#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class ThemeStore;

// The whole text of an agent's request in a read-only view that does not
// wrap: each line of a command stands on its own line, however long.
class RequestTextSheet : public QDialog
{
    Q_OBJECT

public:
    RequestTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent = nullptr);

    QPlainTextEdit *textView() const { return m_text; }
    QSize sizeHint() const override { return {760, 560}; }

private:
    QPlainTextEdit *m_text;
};
