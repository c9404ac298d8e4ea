#pragma once

#include <QWidget>

class ComposerModel;
class QLabel;
class QToolButton;
class TerminalViewModel;
class ThemeStore;

// Above the composer while notes wait for the running agent: how many, and
// Clear to drop them. It fades in with the first note and out with the last.
class QueuedNotesTray : public QWidget
{
    Q_OBJECT

public:
    static constexpr double ContentOpacity = 0.85;

    QueuedNotesTray(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent = nullptr);

    static QString text(qsizetype count);
    QLabel *label() const { return m_label; }
    QToolButton *clearButton() const { return m_clear; }

private:
    void sync();
    void restyle();

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    ComposerModel &m_composerModel;
    QLabel *m_icon;
    QLabel *m_label;
    QToolButton *m_clear;
};
