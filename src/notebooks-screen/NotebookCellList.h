#pragma once

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QUuid>

class NotebookCellRow;
class NotebookEditorModel;
class QVBoxLayout;
class ThemeStore;

// The scrolling list of cell cards, each followed by its add-cell bar. A
// card is built only once it comes near the visible part (until then a
// placeholder of about its height stands in), so a long notebook opens
// fast and its markdown renders only where the user looks. Built cards are
// kept while their cells exist, so an editor keeps its cursor.
class NotebookCellList : public QScrollArea
{
    Q_OBJECT

public:
    // How far beyond the visible part cards are built, in viewport heights.
    static constexpr double BuildMargin = 1.0;

    NotebookCellList(NotebookEditorModel &model, ThemeStore &theme, QWidget *parent = nullptr);

    // The card of a cell, when it has been built.
    NotebookCellRow *row(const QUuid &id) const;
    qsizetype builtRows() const;
    void buildVisibleRows();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *slotFor(const QUuid &id);
    void revealEditing();

    NotebookEditorModel &m_model;
    ThemeStore &m_theme;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QHash<QUuid, QPointer<QWidget>> m_slots;
    QList<QWidget *> m_bars;
    bool m_rebuilding = false;
};
