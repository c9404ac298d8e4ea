#pragma once

#include "notebooks-screen/NotebookFormSheet.h"

class NotebookEditorModel;
class QLabel;
class QPlainTextEdit;

// "Ask AI": the instruction for the target cell, what the model sees, the
// cell's current text (when it has any) and "Write it", which reads
// "Working…" until the answer has been handled.
class AIChangeSheet : public NotebookFormSheet
{
    Q_OBJECT

public:
    static constexpr auto Footer = "The model sees this cell and the notebook around it, and replaces the cell with "
                                   "what it writes. Nothing runs until you press play.";
    static constexpr int CurrentLines = 6;

    AIChangeSheet(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent = nullptr);

    QPlainTextEdit *promptField() const { return m_prompt; }
    QPushButton *writeButton() const { return m_write; }
    QLabel *headerLabel() const { return m_header; }
    // None when the cell was empty.
    QLabel *currentText() const { return m_current; }

    // The first `lines` lines of `source`.
    static QString firstLines(const QString &source, int lines);

private:
    void refresh();

    NotebookEditorModel &m_model;
    QPlainTextEdit *m_prompt;
    QPushButton *m_write;
    QLabel *m_header = nullptr;
    QLabel *m_current = nullptr;
};
