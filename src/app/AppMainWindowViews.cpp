#include "app/AppMainWindowViews.h"

#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "workspace-screen/FileBrowserView.h"
#include "workspace-screen/SourceControlView.h"

#include <QUrl>

MainWindowViews appMainWindowViews()
{
    MainWindowViews views;
    views.files = [](MacRootView &root, QWidget *parent) -> QWidget * {
        FileBrowserServices files = FileBrowserServices::defaults();
        MainWindowModel *model = &root.model();
        files.openFile = [model](const QString &path) { model->openFile(QUrl::fromLocalFile(path)); };
        return new FileBrowserView(std::move(files), parent);
    };
    views.sourceControl = [](MacRootView &, QWidget *parent) -> QWidget * { return new SourceControlView(parent); };
    // Devices, assets and the account and project sheets keep their
    // placeholders until their subsystems are part of the build.
    return views;
}
