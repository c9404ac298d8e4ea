#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;
class ThemeStore;

// The column of one open side panel: a header with the upper-cased title and
// a close button, a divider line, and the panel's view filling the rest.
class SidePanel : public QWidget
{
    Q_OBJECT

public:
    explicit SidePanel(ThemeStore &theme, QWidget *parent = nullptr);

    // Shows `view` (owned from now on) under `title`; the previous view goes.
    void host(const QString &title, QWidget *view);
    QWidget *view() const { return m_view; }
    QString title() const;
    QToolButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

private:
    void restyle();

    ThemeStore &m_theme;
    QLabel *m_title;
    QToolButton *m_close;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_view;
};
