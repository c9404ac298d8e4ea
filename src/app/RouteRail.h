#pragma once

#include <QWidget>

class MainWindowModel;
class QToolButton;

// The narrow column of route, panel and terminal buttons at the window's left edge.
class RouteRail : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Width = 64;

    explicit RouteRail(MainWindowModel &model, QWidget *parent = nullptr);

signals:
    void newConversationRequested();

private:
    QToolButton *addButton(const QString &objectName, const QString &glyph, const QString &title);
    void refresh();

    MainWindowModel &m_model;
    QList<QToolButton *> m_buttons;
};
