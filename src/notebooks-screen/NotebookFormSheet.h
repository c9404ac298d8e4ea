#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SheetChrome;
class ThemeStore;

// The frame of the notebook's small sheets (packages, Ask AI): the chrome
// with its title and close dot, a "Cancel" button at the top and the form's
// sections below, each a caption header, its content and a caption footer,
// in a fixed size. Every way of closing it rejects the dialog.
class NotebookFormSheet : public QDialog
{
    Q_OBJECT

public:
    QPushButton *cancelButton() const { return m_cancel; }
    SheetChrome *chrome() const { return m_chrome; }

protected:
    NotebookFormSheet(const QString &objectName, const QString &title, QSize size, ThemeStore &theme,
                      QWidget *parent);

    ThemeStore &theme() const { return m_theme; }
    QWidget *form() const { return m_form; }
    // A section holding `content`; returns the header and footer labels
    // through the pointers when given.
    void addSection(const QString &header, QWidget *content, const QString &footer, QLabel **headerLabel = nullptr,
                    QLabel **footerLabel = nullptr);
    // A bare row (a button) under the sections.
    void addRow(QWidget *row);
    // The form's own colours: call when the theme changes.
    virtual void restyle();

private:
    ThemeStore &m_theme;
    SheetChrome *m_chrome;
    QWidget *m_form;
    QVBoxLayout *m_formLayout;
    QPushButton *m_cancel;
};
