#pragma once

#include "app/MainWindowViews.h"
#include "conversation-model/ConversationServices.h"

#include <QMainWindow>

class ContentView;

// The one window of the application: the root content and the menus.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 1180;
    static constexpr int DefaultHeight = 820;
    static constexpr int MinimumWidth = 900;
    static constexpr int MinimumHeight = 600;

    // `services` are what every conversation of the window works with;
    // `views` are the other parts' panels and sheets it hosts.
    explicit MainWindow(ConversationServices services, MainWindowViews views = {}, QWidget *parent = nullptr);

    ContentView *contentView() const { return m_content; }

private:
    ContentView *m_content;
};
