/*
 * Builds the notebook editor around one model: toolbar, run-on picker, cell list or load-error
 * panel, and banner, inside a sheet chrome. Toolbar and menu actions call the model; its change
 * signals lead to methods that read its state again and bring widgets and child sheets in line.
 * Loading starts when the view is shown. Closing goes through requestClose, which asks the model
 * first and then calls the dismiss callback or closes the hosting dialog.
 */
#include "notebooks-screen/NotebookView.h"

#include "chrome/SheetChrome.h"
#include "chrome/WindowControls.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"
#include "notebooks-screen/AIChangeSheet.h"
#include "notebooks-screen/CellFullScreen.h"
#include "notebooks-screen/NotebookCellList.h"
#include "notebooks-screen/PackageInstallSheet.h"
#include "notebooks-screen/RunOnPicker.h"
#include "notebooks/NotebookEditorModel.h"
#include "notebooks/NotebookKernels.h"
#include "runtime/PythonBridge.h"
#include "chrome/SymbolIcons.h"
#include "workspace-screen/SaveAsPrompt.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Widgets come first, then the connections, then a first pass over the state. m_body must exist
// before makeToolbar, and m_main before makeLoadErrorPanel, because those methods parent their
// widgets to them.
NotebookView::NotebookView(std::unique_ptr<NotebookEditorModel> model, ThemeStore &theme, Dismiss dismiss,
                           QWidget *parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_theme(theme)
    , m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("notebookView"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("notebookBody"));
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    m_picker = new RunOnPicker(*m_model, m_theme, m_body);
    column->addWidget(m_picker);
    m_main = new QStackedWidget(m_body);
    m_cells = new NotebookCellList(*m_model, m_theme, m_main);
    m_main->addWidget(m_cells);
    m_main->addWidget(makeLoadErrorPanel());
    column->addWidget(m_main, 1);
    m_banner = new QLabel(m_body);
    m_banner->setObjectName(QStringLiteral("notebookBanner"));
    m_banner->setWordWrap(true);
    m_banner->setContentsMargins(10, 10, 10, 10);
    m_banner->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches the banner for a mouse release and
    // dismisses it.
    m_banner->installEventFilter(this);
    column->addWidget(m_banner);

    m_chrome = new SheetChrome(
        m_body, m_model->title(), [this] { requestClose(); }, m_theme, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_chrome);

    NotebookEditorModel *m = m_model.get();
    connect(m, &NotebookEditorModel::loadedChanged, this, &NotebookView::showLoadState);
    connect(m, &NotebookEditorModel::currentPathChanged, this,
            [this] { m_chrome->titleLabel()->setText(m_model->title()); });
    connect(m, &NotebookEditorModel::bannerChanged, this, &NotebookView::showBanner);
    connect(m, &NotebookEditorModel::dirtyChanged, this, &NotebookView::refreshActions);
    connect(m, &NotebookEditorModel::runStateChanged, this, &NotebookView::refreshActions);
    connect(m, &NotebookEditorModel::autoSaveChanged, this, &NotebookView::refreshActions);
    connect(m, &NotebookEditorModel::saveAsRequested, this, &NotebookView::openSaveAs);
    connect(m, &NotebookEditorModel::sheetStateChanged, this, &NotebookView::showAIError);
    connect(m, &NotebookEditorModel::sheetStateChanged, this, &NotebookView::syncSheets);
    // An edit to the cell list can move or remove the expanded cell, so the full-screen sheet is
    // checked again here too.
    connect(m, &NotebookEditorModel::cellsChanged, this, &NotebookView::syncSheets);
    connect(m, &NotebookEditorModel::installStateChanged, this, &NotebookView::refreshActions);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, m, &NotebookEditorModel::applicationStateChanged);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &NotebookView::restyle);
    // The signals report only later changes, so these calls show the model's state as it stands
    // now. restyle also needs the toolbar buttons and the error panel to exist already.
    restyle();
    showLoadState();
    showBanner();
    refreshActions();
}

NotebookView::~NotebookView()
{
    // The sheets go first, while the model they read still exists.
    for (QDialog *sheet : {static_cast<QDialog *>(m_installSheet), static_cast<QDialog *>(m_aiSheet),
                           static_cast<QDialog *>(m_fullScreen)}) {
        // Members are destroyed after this body but before QWidget deletes its children, so a
        // sheet left to QWidget would outlive m_model. Disconnecting first keeps the finished
        // handlers from calling into a view that is being torn down.
        if (sheet) {
            sheet->disconnect(this);
            delete sheet;
        }
    }
}

// Builds the model for the file and hands it to a new view, which owns it. With a null parent the
// caller has to give the view an owner, as NotebookSheet does with setParent.
NotebookView *NotebookView::forFile(const QString &path, PythonBridge &bridge, ThemeStore &theme, Dismiss dismiss,
                                    QWidget *parent, NotebookEditorModel::Rewrite rewrite)
{
    auto model = std::make_unique<NotebookEditorModel>(path, NotebookKernels::maker(bridge));
    model->setRewriter(std::move(rewrite));
    return new NotebookView(std::move(model), theme, std::move(dismiss), parent);
}

QWidget *NotebookView::makeToolbar()
{
    auto *bar = new QWidget(m_body);
    bar->setObjectName(QStringLiteral("notebookToolbar"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(10);
    auto *close = new WindowControls([this] { requestClose(); }, nullptr, nullptr, 12, 8, bar);
    close->setObjectName(QStringLiteral("notebookCloseDot"));
    layout->addWidget(close);
    layout->addStretch(1);
    m_progress = new QProgressBar(bar);
    m_progress->setObjectName(QStringLiteral("runAllProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedSize(40, 6);
    layout->addWidget(m_progress);
    m_installProgress = new QProgressBar(bar);
    m_installProgress->setObjectName(QStringLiteral("installProgress"));
    m_installProgress->setToolTip(tr("Installing packages"));
    m_installProgress->setRange(0, 0);
    m_installProgress->setTextVisible(false);
    m_installProgress->setFixedSize(40, 6);
    layout->addWidget(m_installProgress);
    m_packages = new QToolButton(bar);
    m_packages->setObjectName(QStringLiteral("packagesButton"));
    m_packages->setToolTip(tr("Packages"));
    m_packages->setAutoRaise(true);
    // The click only sets the model's flag; syncSheets opens the sheet once it sees showInstall
    // true.
    connect(m_packages, &QToolButton::clicked, this, [this] { m_model->setShowInstall(true); });
    layout->addWidget(m_packages);
    m_menuButton = new QToolButton(bar);
    m_menuButton->setObjectName(QStringLiteral("notebookMenuButton"));
    m_menuButton->setAutoRaise(true);
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    layout->addWidget(m_menuButton);
    buildMenu();
    return bar;
}

void NotebookView::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("notebookMenu"));
    NotebookEditorModel *m = m_model.get();
    m_runAll = m_menu->addAction(tr("Run all"), m, &NotebookEditorModel::startRunAll);
    m_restart = m_menu->addAction(tr("Restart kernel"), m, &NotebookEditorModel::startRestartKernel);
    m_clearAll = m_menu->addAction(tr("Clear all output"), m, &NotebookEditorModel::clearAllOutputs);
    m_menu->addSeparator();
    m_save = m_menu->addAction(tr("Save"), m, &NotebookEditorModel::saveCurrent);
    m_save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_autoSave = m_menu->addAction(tr("Auto Save"));
    m_autoSave->setCheckable(true);
    connect(m_autoSave, &QAction::toggled, m, &NotebookEditorModel::setAutoSave);
    m_saveAs = m_menu->addAction(tr("Save As…"), m, &NotebookEditorModel::beginSaveAs);
    m_saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // The keys work anywhere inside this editor, not only in the open menu.
    for (QAction *action : {m_save, m_saveAs}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }
    m_menuButton->setMenu(m_menu);
}

QWidget *NotebookView::makeLoadErrorPanel()
{
    m_errorPanel = new QWidget(m_main);
    m_errorPanel->setObjectName(QStringLiteral("loadErrorPanel"));
    auto *layout = new QVBoxLayout(m_errorPanel);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(10);
    layout->addStretch(1);
    auto *symbol = new QLabel(m_errorPanel);
    // restyle looks up this label and the headline by object name, so a new name here must be
    // changed there as well.
    symbol->setObjectName(QStringLiteral("loadErrorSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto *headline = new QLabel(tr("Can't open this notebook"), m_errorPanel);
    headline->setObjectName(QStringLiteral("loadErrorHeadline"));
    headline->setAlignment(Qt::AlignCenter);
    layout->addWidget(headline);
    m_errorText = new QLabel(m_errorPanel);
    m_errorText->setObjectName(QStringLiteral("loadErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    layout->addWidget(m_errorText);
    layout->addStretch(1);
    return m_errorPanel;
}

// The host is looked up here because the constructor runs before a dialog such as NotebookSheet
// has taken the view in. If the view moves to another dialog, the filter moves along.
void NotebookView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A sheet that hosts the editor closes through it too (Escape, the
    // window's close), so a changed notebook is saved first.
    if (auto *sheet = qobject_cast<QDialog *>(window()); sheet && sheet != m_host) {
        if (m_host)
            m_host->removeEventFilter(this);
        m_host = sheet;
        sheet->installEventFilter(this);
    }
    // Each show event gets here, not just the first, so load must cope with repeated calls.
    m_model->load();
}

void NotebookView::showLoadState()
{
    const std::optional<QString> error = m_model->loadError();
    m_errorText->setText(error.value_or(QString()));
    m_main->setCurrentWidget(error ? m_errorPanel : static_cast<QWidget *>(m_cells));
    refreshActions();
}

void NotebookView::showBanner()
{
    const std::optional<QString> banner = m_model->banner();
    m_banner->setVisible(banner.has_value());
    m_banner->setText(banner.value_or(QString()));
}

bool NotebookView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_banner && event->type() == QEvent::MouseButtonRelease) {
        m_model->dismissBanner();
        return true;
    }
    // Once requestClose has set m_dismissing, the host's Close must pass; otherwise the close made
    // there would be swallowed here and the dialog would stay open.
    if (watched == m_host && !m_dismissing) {
        const bool escape
            = event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
        if (escape || event->type() == QEvent::Close) {
            // QWidget::close takes a close event that is still accepted as leave to hide the
            // window, and close events start out accepted, so returning true alone would not stop
            // it.
            event->ignore();
            requestClose();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Copies the model's state into the actions and progress bars. Save needs a notebook that is both
// writable and changed: with writes allowed and no edits, Run all and Save As are on while Save is
// off.
void NotebookView::refreshActions()
{
    const bool writable = !m_model->writesBlocked();
    m_runAll->setEnabled(writable);
    m_clearAll->setEnabled(writable);
    m_save->setEnabled(writable && m_model->dirty());
    m_saveAs->setEnabled(writable);
    m_packages->setEnabled(writable);
    // Without this, setChecked would fire toggled and write the value straight back into the
    // model. The blocker lasts until the end of the method.
    const QSignalBlocker quiet(m_autoSave);
    m_autoSave->setChecked(m_model->autoSave());
    m_progress->setVisible(m_model->runningAll());
    m_installProgress->setVisible(m_model->installing());
}

// Brings the three sheets in line with the model: a wanted sheet that is missing is opened, an
// open one no longer wanted is rejected. When both sides agree it does nothing, so several signals
// can share it.
void NotebookView::syncSheets()
{
    NotebookEditorModel *model = m_model.get();
    if (model->showInstall() && !m_installSheet) {
        m_installSheet = new PackageInstallSheet(*model, m_theme, this);
        m_installSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_installSheet, &QDialog::finished, this, [this] {
            // The pointer is cleared before the model is told. If that change leads back into
            // syncSheets, the flag is down and the pointer null, so neither branch runs; with the
            // pointer still set, the closing sheet would be rejected a second time.
            m_installSheet = nullptr;
            if (m_model->showInstall())
                m_model->setShowInstall(false);
        });
        m_installSheet->open();
    } else if (!model->showInstall() && m_installSheet) {
        m_installSheet->reject();
    }

    if (model->aiTarget() && !m_aiSheet) {
        m_aiSheet = new AIChangeSheet(*model, m_theme, this);
        m_aiSheet->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_aiSheet, &QDialog::finished, this, [this] {
            m_aiSheet = nullptr;
            if (m_model->aiTarget())
                m_model->setAITarget(std::nullopt);
        });
        m_aiSheet->open();
    } else if (!model->aiTarget() && m_aiSheet) {
        m_aiSheet->reject();
    }

    const std::optional<qsizetype> expanded = model->expandedIndex();
    // An index names a position, so the ids are compared. If the sheet shows cell A at 2 and a
    // cell goes in above it, an index of 3 still finds A and the sheet stays; an index left at 2
    // finds another cell and the sheet closes.
    if (m_fullScreen && (!expanded || model->notebook().cells[*expanded].id != m_fullScreen->id())) {
        // Its closing empties `expanded` again.
        m_fullScreen->reject();
        // The local copy of the index is out of date once the sheet's finished handler has called
        // closeExpanded. Going on with m_fullScreen null would open a new sheet from it.
        return;
    }
    if (expanded && !m_fullScreen) {
        m_fullScreen = new CellFullScreen(*model, m_theme, model->notebook().cells[*expanded].id, this);
        m_fullScreen->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_fullScreen, &QDialog::finished, this, [this] {
            m_fullScreen = nullptr;
            m_model->closeExpanded();
        });
        m_fullScreen->open();
    }
}

void NotebookView::openSaveAs()
{
    if (m_saveAsDialog)
        return;
    auto *dialog = makeSaveAsPrompt(this, m_model->saveAsName(),
                                    [this](const QString &typed) { m_model->submitSaveAs(typed); });
    dialog->setWindowModality(Qt::WindowModal);
    m_saveAsDialog = dialog;
    dialog->open();
}

void NotebookView::showAIError()
{
    const std::optional<QString> error = m_model->aiError();
    // sheetStateChanged can fire again while the alert is up; finding it by name keeps a second
    // one from opening.
    if (!error || findChild<QMessageBox *>(QStringLiteral("aiErrorAlert")))
        return;
    auto *alert
        = new QMessageBox(QMessageBox::Warning, tr("Couldn't write the cell"), *error, QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("aiErrorAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->addButton(tr("OK"), QMessageBox::RejectRole);
    // The model is the context object, so the connection ends with it. The alert is a child of the
    // view and, if still open then, is deleted by QWidget after m_model, when this lambda must not
    // run.
    connect(alert, &QDialog::finished, m_model.get(), [this] { m_model->setAIError(std::nullopt); });
    alert->open();
}

void NotebookView::requestClose()
{
    // A failed save keeps the editor, its changes and the banner saying why.
    if (!m_model->requestClose())
        return;
    // Set before either way out, so the host's Close gets past eventFilter. A dismiss callback has
    // priority; the dialog is closed directly only when none was given.
    m_dismissing = true;
    if (m_dismiss)
        m_dismiss();
    else if (auto *sheet = qobject_cast<QDialog *>(window()); sheet)
        sheet->close(); // a viewer sheet that gave no way to close it
}

bool NotebookView::hasUnsavedEdits() const
{
    return m_model->dirty();
}

bool NotebookView::saveEdits()
{
    return m_model->saveIfDirty();
}

void NotebookView::restyle()
{
    const Palette palette = m_theme.palette();
    // Rules set on m_body also reach its descendants, so they select by object name to keep the
    // background off other widgets.
    m_body->setStyleSheet(u"QWidget#notebookBody { background: %1; } QWidget#notebookCellListContent, "
                          u"QScrollArea#notebookCellList { background: %1; }"_qs.arg(palette.background));
    m_banner->setFont(m_theme.font(0.85));
    m_banner->setStyleSheet(
        u"QLabel#notebookBanner { color: %1; background: %2; }"_qs.arg(palette.plain, palette.surface));
    const QColor accent = Color::fromHex(palette.accent);
    // The colour goes into the icon itself, so the icons are made again on each theme change.
    m_packages->setIcon(SymbolIcons::icon(u"shippingbox"_qs, accent, 18));
    m_menuButton->setIcon(SymbolIcons::icon(u"ellipsis.circle"_qs, accent, 18));
    m_menuButton->setStyleSheet(u"QToolButton::menu-indicator { image: none; }"_qs);
    auto *symbol = m_errorPanel->findChild<QLabel *>(QStringLiteral("loadErrorSymbol"));
    symbol->setPixmap(
        SymbolIcons::pixmap(u"doc.questionmark"_qs, Color::fromHex(palette.error), 36, devicePixelRatioF()));
    auto *headline = m_errorPanel->findChild<QLabel *>(QStringLiteral("loadErrorHeadline"));
    QFont bold = m_theme.font(1.1);
    bold.setBold(true);
    headline->setFont(bold);
    headline->setStyleSheet(u"color: %1;"_qs.arg(palette.plain));
    QColor secondary = Color::fromHex(palette.plain);
    secondary.setAlphaF(0.65);
    m_errorText->setFont(m_theme.font(0.95));
    m_errorText->setStyleSheet(u"color: %1;"_qs.arg(secondary.name(QColor::HexArgb)));
}
