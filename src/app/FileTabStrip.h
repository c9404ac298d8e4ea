#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>

class FileTabButton;
class MainWindowModel;
class QHBoxLayout;
class QScrollArea;
class ThemeStore;

// The strip of open file tabs above the main window's content: the model's
// tabs in opening order, always a tab high, in a row that scrolls sideways
// without scroll bars (a wheel turns it), on the palette's surface colour,
// hidden while no file is open. It only reports presses; the window decides
// what selecting or closing does.
class FileTabStrip : public QWidget
{
    Q_OBJECT

public:
    FileTabStrip(MainWindowModel &model, ThemeStore &theme, QWidget *parent = nullptr);

    QList<FileTabButton *> tabs() const { return m_tabs; }

signals:
    void tabSelected(const QUuid &id);
    void tabCloseRequested(const QUuid &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    void applyLook();
    int rowHeight() const;
    void revealActive();

    MainWindowModel &m_model;
    ThemeStore &m_theme;
    QScrollArea *m_scroll;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    QList<FileTabButton *> m_tabs;
};
