#pragma once

#include <QMainWindow>

// The one window of the application.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int DefaultWidth = 1180;
    static constexpr int DefaultHeight = 820;

    explicit MainWindow(QWidget *parent = nullptr);
};
