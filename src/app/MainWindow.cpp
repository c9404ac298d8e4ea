#include "app/MainWindow.h"

#include "app/ContentView.h"
#include "app/MenuCommands.h"

#include <QMenuBar>

MainWindow::MainWindow(ConversationServices services, MainWindowViews views, QWidget *parent)
    : QMainWindow(parent)
    , m_content(new ContentView(std::move(services), std::move(views), this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Vantle Agent"));
    setCentralWidget(m_content);
    installMenuCommands(*menuBar(), m_content->router());
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(DefaultWidth, DefaultHeight);
}
