#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>

class NotebookEditorModel;
class QToolButton;
class ThemeStore;

// The bar after each cell (or alone in an empty notebook): "Code",
// "Markdown" and "Use AI" add a cell after its anchor, or at the end when
// there is none or it is gone.
class AddCellBar : public QWidget
{
    Q_OBJECT

public:
    AddCellBar(NotebookEditorModel &model, ThemeStore &theme, std::optional<QUuid> after, QWidget *parent = nullptr);

    QToolButton *codeButton() const { return m_code; }
    QToolButton *markdownButton() const { return m_markdown; }
    QToolButton *aiButton() const { return m_ai; }

private:
    void restyle();
    void updateEnabled();

    NotebookEditorModel &m_model;
    ThemeStore &m_theme;
    QToolButton *m_code;
    QToolButton *m_markdown;
    QToolButton *m_ai;
};
