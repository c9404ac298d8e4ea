#include "app/MenuCommands.h"

#include "app/DeepLink.h"
#include "project/AppRouter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>

namespace {

void openWebPage(const QString &page)
{
    QUrl url(makerWebsite());
    if (!page.isEmpty())
        url = url.resolved(QUrl(page));
    if (url.isValid() && !url.scheme().isEmpty())
        QDesktopServices::openUrl(url);
}

} // namespace

void installMenuCommands(QMenuBar &menuBar, AppRouter &router)
{
    using FC = AppRouter::FileCommand;
    QMenu *file = menuBar.addMenu(QObject::tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    const struct
    {
        QString title;
        QKeySequence keys;
        FC command;
        bool dividerBefore;
    } items[] = {
        {QObject::tr("New Project…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), FC::newProject, false},
        {QObject::tr("Open Project…"), QKeySequence(Qt::CTRL | Qt::Key_O), FC::openProject, false},
        {QObject::tr("New Folder…"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N), FC::newFolder, true},
        {QObject::tr("New File…"), QKeySequence(Qt::CTRL | Qt::Key_N), FC::newFile, false},
        {QObject::tr("Add Files…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), FC::addFiles, false},
        {QObject::tr("Refresh"), QKeySequence(Qt::CTRL | Qt::Key_R), FC::refresh, false},
        {QObject::tr("Close Project"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), FC::closeProject, true},
        {QObject::tr("Show Hidden Files"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Period), FC::toggleHidden,
         false},
    };
    for (const auto &item : items) {
        if (item.dividerBefore)
            file->addSeparator();
        QAction *action = file->addAction(item.title);
        action->setShortcut(item.keys);
        const FC command = item.command;
        QObject::connect(action, &QAction::triggered, file, [&router, command] { router.setFileCommand(command); });
    }
    // The program's one way to end on purpose; the desktop's standard keys.
    file->addSeparator();
    QAction *quit = file->addAction(QObject::tr("Quit"));
    quit->setObjectName(QStringLiteral("quitAction"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    QObject::connect(quit, &QAction::triggered, file, [] { QCoreApplication::quit(); });

    QMenu *help = menuBar.addMenu(QObject::tr("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    QAction *helpItem = help->addAction(QObject::tr("VantleAgent Help"));
    helpItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash)); // Ctrl-? on most layouts
    QObject::connect(helpItem, &QAction::triggered, help, [&router] { router.requestHelp(); });
    help->addSeparator();
    const struct
    {
        QString title;
        QString page;
        bool dividerBefore;
    } pages[] = {
        {QObject::tr("VantleAgent Website"), QString(), false},
        {QObject::tr("Documentation"), QStringLiteral("docs.html"), false},
        {QObject::tr("Privacy Policy"), QStringLiteral("privacy.html"), true},
        {QObject::tr("Terms of Use"), QStringLiteral("terms.html"), false},
    };
    for (const auto &page : pages) {
        if (page.dividerBefore)
            help->addSeparator();
        const QString target = page.page;
        QObject::connect(help->addAction(page.title), &QAction::triggered, help, [target] { openWebPage(target); });
    }
}
