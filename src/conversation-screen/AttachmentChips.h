#pragma once

#include <QScrollArea>

class ComposerModel;
class QHBoxLayout;
class TerminalViewModel;
class ThemeStore;

// The attached text files as removable chips, in attachment order, followed
// by the files still being read (without a remove button, with their
// progress). Redrawn from the model on every change.
class AttachmentChips : public QScrollArea
{
    Q_OBJECT

public:
    AttachmentChips(TerminalViewModel &vm, ThemeStore &theme, QWidget *parent = nullptr);

    // "doc.richtext" for PDF files (any case), else "doc.text".
    static QString symbolFor(const QString &name);

private:
    void rebuild();
    void add(QWidget *chip);
    QWidget *chip(const QString &symbol, const QString &text, const QUuid *removable);

    ThemeStore &m_theme;
    TerminalViewModel &m_vm;
    ComposerModel &m_composerModel;
    QWidget *m_row;
    QHBoxLayout *m_layout;
};
