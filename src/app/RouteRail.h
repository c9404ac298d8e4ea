#pragma once

#include <QWidget>

class MainWindowModel;
class QToolButton;
class ThemeStore;

// The narrow column of route, panel and terminal buttons at the window's left edge.
class RouteRail : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 64;

    RouteRail(MainWindowModel &model, ThemeStore &theme, QWidget *parent = nullptr);

signals:
    void newConversationRequested();

private:
    QToolButton *addButton(const QString &objectName, const QString &symbol, const QString &title);
    void refresh();

    MainWindowModel &m_model;
    ThemeStore &m_theme;
    QList<QToolButton *> m_buttons;
};
