#include "app/MainWindow.h"

#include "app/ContentView.h"
#include "app/MenuCommands.h"

#include <QMenuBar>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_content(new ContentView(this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vantle Agent"));
    setCentralWidget(m_content);
    installMenuCommands(*menuBar());
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(DefaultWidth, DefaultHeight);
}
