#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QToolButton;

// The editor's small save menu: "Save", an "Auto Save" toggle and "Save As…",
// behind a button that shows an orange dot while the editor holds unsaved
// changes. It holds no state: the editor sets dirty, enabled and autosave.
class EditorSaveMenu : public QWidget
{
    Q_OBJECT

public:
    explicit EditorSaveMenu(QWidget *parent = nullptr);

    void setState(bool dirty, bool enabled, bool autoSave);
    // Puts Ctrl+S and Ctrl+Shift+S on the items, active while `scope` or a
    // child of it has the focus. One menu per editor carries them.
    void bindShortcuts(QWidget *scope);
    // The menu symbol in the colour of the bar it sits on.
    void setIconColor(const QColor &color, int size = 18);

    QAction *saveAction() const { return m_save; }
    QAction *autoSaveAction() const { return m_autoSave; }
    QAction *saveAsAction() const { return m_saveAs; }
    QWidget *dot() const { return m_dot; }
    QToolButton *button() const { return m_button; }

signals:
    void saveRequested();
    void saveAsRequested();
    void autoSaveToggled(bool on);

private:
    QToolButton *m_button;
    QWidget *m_dot;
    QMenu *m_menu;
    QAction *m_save;
    QAction *m_autoSave;
    QAction *m_saveAs;
};
