/*
 * Supplies the factories through which the main window makes its screens and dialogs, each bound
 * to the app's services. appMainWindowViews only stores lambdas; a screen is built when one is
 * called, with the parent, and for many the root view, given at that moment. Most lambdas and the
 * callbacks they pass on hold the services by reference, so the AppServices object must outlive
 * the returned views and the widgets made from them. User actions flow back through the window's
 * model, the design store or the conversation's view model.
 */
#include "app/AppMainWindowViews.h"

#include "app/AppServices.h"
#include "app/MacRootView.h"
#include "app/MainWindowModel.h"
#include "app/VantleAgentApp.h"
#include "accounts/AccountStore.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "accounts/UsageStore.h"
#include "conversation-model/TerminalViewModel.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"
#include "design/UISpecStore.h"
#include "devices-screen/DevicesPanel.h"
#include "devices/SigningTeam.h"
#include "devices/SimulatorModel.h"
#include "notebooks-screen/NotebookSheet.h"
#include "notebooks-screen/NotebookView.h"
#include "notebooks/NotebookKernels.h"
#include "runtime/ConsoleRequest.h"
#include "runtime/PythonBridge.h"
#include "remote-screen/LoginSheet.h"
#include "remote-screen/ProfileSheet.h"
#include "projects-screen/AssetsView.h"
#include "projects-screen/NewProjectForm.h"
#include "projects-screen/NewProjectWizard.h"
#include "remote-screen/ProfileView.h"
#include "remote/RemoteLaptopWriter.h"
#include "runtime/PythonBridge.h"
#include "workspace-screen/FileBrowserView.h"
#include "workspace-screen/FileViewChooser.h"
#include "workspace-screen/SourceControlView.h"

#include <QApplication>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

// Both stores are captured by reference and must outlive the links.
ProfileView::Links profileLinks(AccountStore &account, ThemeStore &theme)
{
    ProfileView::Links links;
    links.presentSignIn = [&account, &theme](QWidget *parent) {
        auto *sheet = new LoginSheet(account, theme, parent);
        // open() returns at once and no pointer to the sheet is kept, so the sheet has to delete
        // itself when closed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    };
    return links;
}

namespace {

NotebookEditorModel::Rewrite notebookRewrite(const AppServices &services)
{
    const AppServices *stores = &services;
    // The console snapshot is taken when the callback runs, not here, so it reflects the stores at
    // that time.
    return NotebookKernels::rewriter(services.bridge(), services.notebookDispatcher(),
                                     [stores] { return appConsoleSnapshot(*stores); });
}

// Returns a factory, not a view: each notebook opened through it gets a rewriter of its own.
std::function<QWidget *(const QString &, std::function<void()>, QWidget *)> notebookView(const AppServices &services)
{
    return [&services](const QString &path, std::function<void()> dismiss, QWidget *parent) {
        return NotebookView::forFile(path, services.bridge(), services.theme(), std::move(dismiss), parent,
                                     notebookRewrite(services));
    };
}

QDialog *newProjectWizard(ThemeStore &theme, PythonBridge &bridge, ProjectStore &project, QWidget *parent,
                          std::optional<QString> templateId, FileBrowserServices::CreatedAnswer answer)
{
    auto *wizard = new NewProjectWizard(std::move(templateId), std::move(answer), project, theme, bridge, parent);
    // The wizard is returned without being shown here and deletes itself on closing, so a pointer
    // to it must not be used after that.
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    return wizard;
}

// The identity form for the conversation's pending request; its answer
// clears the request, and a failed answer becomes an error line there.
QDialog *projectForm(const AppServices &services, MacRootView &root, QWidget *parent)
{
    // With no pending request there is no form, and callers get null.
    const std::optional<ProjectFormRequest> request = root.chatVM().liveRun().pendingProjectForm();
    if (!request)
        return nullptr;
    // The form's callbacks may run after the conversation's view model is gone. The guarded
    // pointer turns null then, and closing or reporting does nothing.
    QPointer<TerminalViewModel> vm(&root.chatVM());
    NewProjectFormModel::Links links;
    links.close = [vm] {
        if (vm)
            vm->liveRun().closeProjectForm();
    };
    links.reportError = [vm](const QString &text) {
        if (vm)
            vm->transcript().appendLine(text, TerminalLine::Style::error);
    };
    // Detection waits until the form asks for it, so opening the form does not depend on its
    // result.
    links.detectTeam = [&services] { return detectDevelopmentTeamID(services.tools()); };
    return new NewProjectForm(*request, std::move(links), services.theme(), parent);
}

// Read within the project, when the row menu is built.
bool isUISpecFile(const QString &path)
{
    // A file counts as a spec when it loads as one, whatever its name; the loaded result is
    // dropped.
    return UISpecFormat::loadUISpecFile(QUrl::fromLocalFile(path), currentProjectRootPath()).has_value();
}

// The spec becomes the Design tab's document, on its canvas. The project's
// specs are listed again on a worker: the walk reads every JSON file.
bool openSpecInDesign(UISpecStore &store, const QString &path)
{
    // On failure the Design tab keeps its mode and the spec list is not refreshed.
    if (!store.load(QUrl::fromLocalFile(path)))
        return false;
    // The project root is read here, before the worker starts, so a later project switch does not
    // alter this walk. Giving the store as context runs the continuation on its thread and drops
    // it if the store is destroyed first.
    QtConcurrent::run(&UISpecFiles::availableSpecs, currentProjectRootPath())
        .then(&store, [&store](const QStringList &specs) { store.setAvailableSpecs(specs); });
    // Does not wait for the listing; the list may arrive after the canvas is showing.
    store.setMode(DesignMode::canvas);
    return true;
}

} // namespace

MainWindowViews appMainWindowViews(const AppServices &services)
{
    MainWindowViews views;
    views.services = &services;
    views.files = [&services](MacRootView &root, QWidget *parent) -> QWidget * {
        ThemeStore &theme = services.theme();
        // Starts from the defaults and then replaces the links that need this window or the app's
        // services.
        FileBrowserServices files = FileBrowserServices::defaults(theme);
        // Captured below as a plain pointer, so the window's model must outlive the browser's
        // callbacks.
        MainWindowModel *model = &root.model();
        files.openFile = [model](const QString &path) { model->openFile(QUrl::fromLocalFile(path)); };
        files.fileViewer = [&services](const QString &path, std::function<void()> dismiss, QWidget *parent) {
            // Here the viewer gets a laptop writer, which views.fileView below does not set. The
            // function itself is handed over, not its result, so the writer is looked up when it
            // is called.
            FileViewChooser chooser;
            chooser.dismiss = std::move(dismiss);
            chooser.notebookView = notebookView(services);
            // In remote mode the editor's saves follow on the laptop's copy.
            chooser.laptopWriter = &RemoteLaptopWriter::current;
            return chooser.make(services.theme(), path, false, parent);
        };
        // Taken as pointers so the lambda can copy them: it runs after this factory has returned,
        // when a reference to these locals would dangle.
        PythonBridge *bridge = &services.bridge();
        ProjectStore *project = &services.project();
        files.newProjectSheet = [&theme, bridge, project](QWidget *parent, std::optional<QString> templateId,
                                                          FileBrowserServices::CreatedAnswer answer) {
            return newProjectWizard(theme, *bridge, *project, parent, std::move(templateId), std::move(answer));
        };
        files.isUISpec = isUISpecFile;
        UISpecStore *design = &services.designSpecs();
        files.openInDesign = [design](const QString &path) { return openSpecInDesign(*design, path); };
        files.share
            = [&theme](const QString &path, QWidget *anchor) { FileViewChooser::shareInSheet(theme, path, anchor); };
        auto *browser = new FileBrowserView(theme, services.router(), services.bridge(), services.project(),
                                            std::move(files), parent);
        // The tree's selection follows the file in front.
        const auto follow = [model, browser] {
            // With no active file, or one that is not local, the tree keeps its present selection.
            if (const std::optional<QUrl> url = model->activeFileUrl(); url && url->isLocalFile())
                browser->revealFile(url->toLocalFile());
        };
        // The browser is the connection's context, so the connection ends with it and follow never
        // runs on a deleted browser.
        QObject::connect(model, &MainWindowModel::activeFileTabChanged, browser, follow);
        // The signal reports later changes only; this call selects the file that is already in
        // front.
        follow();
        return browser;
    };
    views.sourceControl = [&services](MacRootView &, QWidget *parent) -> QWidget * {
        return new SourceControlView(services.theme(), parent);
    };
    views.fileView = [&services](const QUrl &url, std::function<void()> dismiss, QWidget *parent) {
        FileViewChooser chooser;
        chooser.dismiss = std::move(dismiss);
        chooser.notebookView = notebookView(services);
        return chooser.make(services.theme(), url.toLocalFile(), true, parent);
    };
    views.profile = [&services](MacRootView &, QWidget *parent) -> QDialog * {
        auto *sheet = new ProfileSheet(services.account(), services.settings(), services.theme(),
                                       services.usage(), parent);
        // The sheet's constructor is not given these links, so they are set before it is returned;
        // through them the profile can open the sign-in sheet.
        sheet->view()->setLinks(profileLinks(services.account(), services.theme()));
        return sheet;
    };
    // Returned unopened, unlike the sheet in profileLinks, which is opened on the spot.
    views.login = [&services](MacRootView &, QWidget *parent) -> QDialog * {
        return new LoginSheet(services.account(), services.theme(), parent);
    };
    views.notebookSheet = [&services](const QUrl &url, QWidget *parent) -> QDialog * {
        // Uses the same rewriter as notebooks opened through notebookView, so both rewrite code
        // alike.
        return new NotebookSheet(url.toLocalFile(), services.bridge(), services.theme(), parent,
                                 notebookRewrite(services));
    };
    views.assets = [&services](MacRootView &, QWidget *parent) -> QWidget * {
        return new AssetsView(services.bridge(), parent);
    };
    // Passes on the null that projectForm returns when the conversation has no pending request.
    views.projectForm = [&services](MacRootView &root, QWidget *parent) { return projectForm(services, root, parent); };
    views.devices = [&services](MacRootView &root, QWidget *parent) -> QWidget * {
        QPointer<MainWindowModel> model(&root.model());
        // Only ever widens: asked for 420, a panel of 300 becomes 420 and one of 500 stays. The
        // guarded pointer makes a late request harmless once the model is gone.
        auto widen = [model](double width) {
            if (model && model->panelWidth() < width)
                model->setPanelWidth(width);
        };
        return new DevicesPanel(services.simulators(), widen, services.theme(), parent);
    };
    return views;
}
