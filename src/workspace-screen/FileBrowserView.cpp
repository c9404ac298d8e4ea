#include "workspace-screen/FileBrowserView.h"

#include "chrome/SheetChrome.h"
#include "project/AppRouter.h"
#include "theme/Color.h"
#include "core/DisplayName.h"
#include "project/ProjectStore.h"
#include "theme/ThemeStore.h"
#include "chrome/SymbolIcons.h"
#include "chrome/TextPrompt.h"
#include "runtime/PythonBridge.h"
#include "workspace/FileBrowserModel.h"
#include "workspace-screen/FileRowDelegate.h"
#include "workspace/FileTreeItemModel.h"
#include "workspace-screen/MoveDestinationPicker.h"
#include "workspace-screen/NoticeBanner.h"
#include "workspace-screen/ProjectHeader.h"

#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

enum StackPage { NoProjectPage, NoFilesPage, TreePage };

const QColor noticeRed(0xff, 0x3b, 0x30);
const QColor noticeOrange(0xff, 0x95, 0x00);

QColor secondaryOf(const Palette &palette)
{
    QColor color = Color::fromHex(palette.plain);
    color.setAlphaF(0.6f);
    return color;
}

QFont scaled(QFont font, double scale, QFont::Weight weight = QFont::Normal)
{
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

QMessageBox *alert(QWidget *parent, const QString &name, const QString &title, const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, title, title, QMessageBox::NoButton, parent);
    box->setObjectName(name);
    box->setInformativeText(text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

} // namespace

FileBrowserView::FileBrowserView(ThemeStore &theme, AppRouter &router, PythonBridge &bridge, ProjectStore &project,
                                 FileBrowserServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_theme(theme)
    , m_router(router)
    , m_project(project)
{
    setObjectName(QStringLiteral("fileBrowserView"));
    std::function<void(const QString &)> open = m_services.openFile;
    m_model = new FileBrowserModel(m_project, m_router, bridge, open, this);
    m_items = new FileTreeItemModel(this);
    m_panelMenu = new QMenu(this);
    m_panelMenu->setObjectName(QStringLiteral("panelMenu"));
    m_headerMenu = new QMenu(this);
    m_headerMenu->setObjectName(QStringLiteral("headerMenu"));
    fillMenu(m_panelMenu, tr("New Project\u2026"));
    fillMenu(m_headerMenu, tr("New Project"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTitleBar());
    m_header = new ProjectHeader(m_project, m_theme, this);
    connect(m_header, &ProjectHeader::clicked, this,
            [this] { m_headerMenu->popup(m_header->mapToGlobal(QPoint(0, m_header->height()))); });
    column->addWidget(m_header);
    m_tip = buildTip();
    column->addWidget(m_tip);

    m_lostAccess = new NoticeBanner(
        noticeRed, tr("Lost access to your project folder"),
        tr("The folder you picked earlier couldn't be reopened (moved, renamed, or the link to it expired) \u2014 "
           "falling back to an empty internal folder for now. Re-pick your project folder below to get your files "
           "back."),
        this);
    m_lostAccess->setObjectName(QStringLiteral("lostAccessBanner"));
    QPushButton *repick
        = m_lostAccess->addButton(tr("Re-pick Project Folder"), QStringLiteral("folder.badge.plus"), true);
    repick->setObjectName(QStringLiteral("repickProjectFolder"));
    connect(repick, &QPushButton::clicked, m_model, &FileBrowserModel::chooseProjectFolder);
    column->addWidget(m_lostAccess);

    m_internalNotice
        = new NoticeBanner(noticeOrange, tr("Your project is in internal storage"),
                           tr("Deleting the app erases it. Choose a folder of your own to keep it safe."), this);
    m_internalNotice->setObjectName(QStringLiteral("internalStorageNotice"));
    QPushButton *safe
        = m_internalNotice->addButton(tr("Choose Safe Folder"), QStringLiteral("folder.badge.plus"), true);
    safe->setObjectName(QStringLiteral("chooseSafeFolder"));
    connect(safe, &QPushButton::clicked, m_model, &FileBrowserModel::chooseProjectFolder);
    QPushButton *dismiss = m_internalNotice->addButton(tr("Dismiss"), QString(), false);
    dismiss->setObjectName(QStringLiteral("dismissNotice"));
    connect(dismiss, &QPushButton::clicked, this, [this] { m_project.setSafetyWarningDismissed(true); });
    column->addWidget(m_internalNotice);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(buildNoProjectState());
    m_stack->addWidget(buildNoFilesState());
    buildTree();
    m_stack->addWidget(m_tree);
    column->addWidget(m_stack, 1);

    connectPresentations();
    for (auto signal : {&ProjectStore::isExternalChanged, &ProjectStore::bookmarkBrokenChanged,
                        &ProjectStore::safetyWarningDismissedChanged, &ProjectStore::urlChanged})
        connect(&m_project, signal, this, &FileBrowserView::showState);
    connect(m_model, &FileBrowserModel::projectChosenChanged, this, &FileBrowserView::showState);
    connect(m_model, &FileBrowserModel::contextTipSeenChanged, this, &FileBrowserView::showState);
    connect(m_model, &FileBrowserModel::treeChanged, this, &FileBrowserView::showTree);
    connect(m_model, &FileBrowserModel::selectedFileChanged, m_tree->viewport(), qOverload<>(&QWidget::update));
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &FileBrowserView::applyTheme);
    applyTheme();
    showState();
}

FileBrowserView::~FileBrowserView() = default;

// MARK: Building

QWidget *FileBrowserView::buildTitleBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("filesTitleBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 8, 8, 8);
    m_titleLabel = new QLabel(tr("Files"), bar);
    m_titleLabel->setObjectName(QStringLiteral("filesTitle"));
    m_titleLabel->setFont(scaled(font(), 1.1, QFont::Bold));
    row->addWidget(m_titleLabel);
    row->addStretch(1);
    auto *menuButton = new QToolButton(bar);
    menuButton->setObjectName(QStringLiteral("panelMenuButton"));
    menuButton->setToolTip(tr("More"));
    menuButton->setAutoRaise(true);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    menuButton->setMenu(m_panelMenu);
    menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    row->addWidget(menuButton);
    return bar;
}

QWidget *FileBrowserView::buildTip()
{
    auto *tip = new QFrame(this);
    tip->setObjectName(QStringLiteral("contextTip"));
    tip->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(tip);
    row->setContentsMargins(14, 7, 14, 7);
    row->setSpacing(8);
    auto *symbol = new QLabel(tip);
    symbol->setObjectName(QStringLiteral("tipSymbol"));
    row->addWidget(symbol);
    auto *text = new QLabel(tr(TipText), tip);
    text->setObjectName(QStringLiteral("tipText"));
    text->setWordWrap(true);
    text->setFont(scaled(font(), 0.85));
    m_secondaryLabels << text;
    row->addWidget(text, 1);
    auto *close = new QToolButton(tip);
    close->setObjectName(QStringLiteral("contextTipClose"));
    close->setAutoRaise(true);
    close->setToolTip(tr("Hide tip"));
    row->addWidget(close);
    connect(close, &QToolButton::clicked, m_model, &FileBrowserModel::dismissContextTip);
    return tip;
}

QWidget *FileBrowserView::buildNoProjectState()
{
    auto *state = new QWidget(this);
    state->setObjectName(QStringLiteral("noProjectState"));
    auto *column = new QVBoxLayout(state);
    column->setSpacing(22);
    column->addStretch(1);
    auto *symbol = new QLabel(state);
    symbol->setObjectName(QStringLiteral("noProjectSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title = new QLabel(tr("No project open"), state);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(scaled(font(), 1.25, QFont::DemiBold));
    texts->addWidget(title);
    auto *line = new QLabel(tr("Start something new, or open a folder you already have."), state);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    line->setFont(scaled(font(), 0.95));
    m_secondaryLabels << line;
    texts->addWidget(line);
    column->addLayout(texts);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    buttons->setContentsMargins(40, 0, 40, 0);
    auto *newProject = new QPushButton(tr("New Project"), state);
    newProject->setObjectName(QStringLiteral("noProjectNewProject"));
    newProject->setDefault(true);
    buttons->addWidget(newProject);
    auto *openProject = new QPushButton(tr("Open Project"), state);
    openProject->setObjectName(QStringLiteral("noProjectOpenProject"));
    buttons->addWidget(openProject);
    column->addLayout(buttons);
    column->addStretch(1);
    // Neither button asks whether an agent run is in progress.
    connect(newProject, &QPushButton::clicked, m_model, &FileBrowserModel::startNewProject);
    connect(openProject, &QPushButton::clicked, m_model, &FileBrowserModel::chooseProjectFolder);
    return state;
}

QWidget *FileBrowserView::buildNoFilesState()
{
    auto *state = new QWidget(this);
    state->setObjectName(QStringLiteral("noFilesState"));
    auto *column = new QVBoxLayout(state);
    column->setSpacing(8);
    column->addStretch(1);
    auto *symbol = new QLabel(state);
    symbol->setObjectName(QStringLiteral("noFilesSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    column->addWidget(symbol);
    auto *title = new QLabel(tr("No files yet"), state);
    title->setAlignment(Qt::AlignCenter);
    m_secondaryLabels << title;
    column->addWidget(title);
    auto *hint = new QLabel(tr("Generate some with the agent."), state);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(scaled(font(), 0.85));
    m_secondaryLabels << hint;
    column->addWidget(hint);
    column->addStretch(1);
    return state;
}

void FileBrowserView::buildTree()
{
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("fileTree"));
    m_tree->setModel(m_items);
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setSelectionMode(QAbstractItemView::NoSelection);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setItemDelegate(new FileRowDelegate(*m_model, m_theme, m_tree));
    connect(m_tree, &QTreeView::clicked, this, [this](const QModelIndex &index) {
        m_revealing.clear(); // the user's own choice wins over a tab's
        m_model->selectRow(m_items->nodeAt(index).path);
    });
    connect(m_tree, &QTreeView::doubleClicked, this, &FileBrowserView::activateRow);
    m_tree->installEventFilter(this);
    connect(m_tree, &QTreeView::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = m_tree->indexAt(at);
        if (!index.isValid())
            return;
        QMenu *menu = rowContextMenu(m_items->nodeAt(index));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
}

bool FileBrowserView::eventFilter(QObject *watched, QEvent *event)
{
    // Return acts on the highlighted row as a double click does.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_model->selectedFile()) {
            const QModelIndex index = m_items->indexForPath(*m_model->selectedFile());
            if (index.isValid()) {
                activateRow(index);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FileBrowserView::activateRow(const QModelIndex &index)
{
    m_revealing.clear();
    const FileNode node = m_items->nodeAt(index);
    m_model->activateRow(node);
    // A folder opens or closes in place; a file went to its viewer.
    if (node.isDirectory)
        m_tree->setExpanded(index, !m_tree->isExpanded(index));
}

void FileBrowserView::revealFile(const QString &path)
{
    m_revealing = QDir::cleanPath(path);
    revealPending();
}

void FileBrowserView::revealPending()
{
    if (m_revealing.isEmpty())
        return;
    // Until the tree has loaded, the file waits for it.
    const QModelIndex index = m_items->indexForPath(m_revealing);
    if (!index.isValid())
        return;
    const QString path = std::exchange(m_revealing, QString());
    for (QModelIndex folder = index.parent(); folder.isValid(); folder = folder.parent())
        m_tree->expand(folder);
    m_model->selectRow(path);
    m_tree->scrollTo(index);
}

void FileBrowserView::fillMenu(QMenu *menu, const QString &newProjectLabel)
{
    const QColor ink = palette().color(QPalette::Text);
    auto add = [&](const QString &text, const char *symbol, auto slot) {
        QAction *action = menu->addAction(SymbolIcons::icon(QString::fromLatin1(symbol), ink), text);
        connect(action, &QAction::triggered, m_model, slot);
        return action;
    };
    add(newProjectLabel, "plus.square.on.square", &FileBrowserModel::requestNewProject);
    add(tr("Open Project"), "folder", &FileBrowserModel::requestOpenProject);
    menu->addSeparator();
    add(tr("New Folder\u2026"), "folder.badge.plus", [this] { m_model->beginCreate(true); });
    add(tr("New File\u2026"), "doc.badge.plus", [this] { m_model->beginCreate(false); });
    add(tr("Add Files\u2026"), "square.and.arrow.down", &FileBrowserModel::beginImport);
    add(tr("Refresh"), "arrow.clockwise", &FileBrowserModel::refresh);
    menu->addSeparator();
    add(tr("Close Project"), "xmark.circle", &FileBrowserModel::requestCloseProject);
    menu->addSeparator();
    QAction *hidden = menu->addAction(SymbolIcons::icon(QStringLiteral("eye"), ink), tr("Show Hidden Files"));
    hidden->setCheckable(true);
    hidden->setChecked(m_model->showHidden());
    connect(hidden, &QAction::toggled, m_model, &FileBrowserModel::setShowHidden);
    connect(m_model, &FileBrowserModel::showHiddenChanged, hidden,
            [this, hidden] { hidden->setChecked(m_model->showHidden()); });
}

QMenu *FileBrowserView::rowContextMenu(const FileNode &node)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowContextMenu"));
    const QColor ink = palette().color(QPalette::Text);
    const QString path = node.path;
    auto add = [&](const QString &text, const char *symbol, std::function<void()> act) {
        QAction *action = menu->addAction(SymbolIcons::icon(QString::fromLatin1(symbol), ink), text);
        connect(action, &QAction::triggered, this, std::move(act));
        return action;
    };
    if (!node.isDirectory) {
        add(tr("Open"), "doc.text", [this, path] { m_model->openFile(path); });
        const bool json = QFileInfo(path).suffix().toLower() == QLatin1String("json");
        if (json && m_services.isUISpec && m_services.openInDesign && m_services.isUISpec(path))
            add(tr("Open in Design"), "hammer.fill", [this, path] { openInDesign(path); });
    }
    if (m_services.share)
        add(tr("Share"), "square.and.arrow.up", [this, path] { m_services.share(path, this); });
    add(tr("Copy File Path"), "doc.on.doc", [this, path] { copyFilePath(path); });
    add(tr("Rename"), "pencil", [this, path] { m_model->beginRename(path); });
    add(tr("Move"), "folder", [this, path] { m_model->beginMove(path); });
    add(tr("Delete"), "trash", [this, path] { m_model->beginDelete(path); });
    return menu;
}

void FileBrowserView::copyFilePath(const QString &path)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(path);
}

void FileBrowserView::openInDesign(const QString &path)
{
    if (m_services.openInDesign && m_services.openInDesign(path))
        m_router.setTab(AppRouter::DesignTab);
}

// MARK: State

void FileBrowserView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->setOnScreen(true);
}

void FileBrowserView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_model->setOnScreen(false);
}

void FileBrowserView::showState()
{
    const bool chosen = m_model->projectChosen();
    m_header->setVisible(chosen);
    m_tip->setVisible(chosen && !m_model->contextTipSeen());
    m_lostAccess->setVisible(chosen && m_project.bookmarkBroken());
    m_internalNotice->setVisible(chosen && !m_project.isExternal() && !m_project.safetyWarningDismissed());
    if (!chosen)
        m_stack->setCurrentIndex(NoProjectPage);
    else if (m_model->treeLoaded() && m_model->tree().isEmpty())
        m_stack->setCurrentIndex(NoFilesPage);
    else
        m_stack->setCurrentIndex(TreePage);
}

void FileBrowserView::showTree()
{
    // Folders the user opened stay open across reloads, by path.
    QStringList expanded;
    std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &parent) {
        for (int row = 0; row < m_items->rowCount(parent); ++row) {
            const QModelIndex index = m_items->index(row, 0, parent);
            if (m_tree->isExpanded(index)) {
                expanded << m_items->nodeAt(index).path;
                collect(index);
            }
        }
    };
    collect({});
    m_items->setTree(m_model->tree());
    for (const QString &path : std::as_const(expanded))
        m_tree->expand(m_items->indexForPath(path));
    showState();
    revealPending();
}

void FileBrowserView::applyTheme()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor secondary = secondaryOf(palette);
    QPalette pal = this->palette();
    pal.setColor(QPalette::Window, Color::fromHex(palette.background));
    pal.setColor(QPalette::Base, Color::fromHex(palette.background));
    pal.setColor(QPalette::WindowText, Color::fromHex(palette.plain));
    pal.setColor(QPalette::Text, Color::fromHex(palette.plain));
    pal.setColor(QPalette::PlaceholderText, secondary);
    setAutoFillBackground(true);
    setPalette(pal);
    QPalette tipPalette = m_tip->palette();
    tipPalette.setColor(QPalette::Window, Color::fromHex(palette.surface));
    m_tip->setPalette(tipPalette);
    m_tip->findChild<QLabel *>(QStringLiteral("tipSymbol"))
        ->setPixmap(SymbolIcons::pixmap(QStringLiteral("hand.tap"), accent, 14, devicePixelRatioF()));
    m_tip->findChild<QToolButton *>(QStringLiteral("contextTipClose"))
        ->setIcon(SymbolIcons::icon(QStringLiteral("xmark"), secondary, 10));
    findChild<QToolButton *>(QStringLiteral("panelMenuButton"))
        ->setIcon(SymbolIcons::icon(QStringLiteral("ellipsis"), Color::fromHex(palette.plain), 18));
    findChild<QLabel *>(QStringLiteral("noProjectSymbol"))
        ->setPixmap(SymbolIcons::pixmap(QStringLiteral("square.on.square.dashed"), accent, 44, devicePixelRatioF()));
    findChild<QLabel *>(QStringLiteral("noFilesSymbol"))
        ->setPixmap(SymbolIcons::pixmap(QStringLiteral("folder"), secondary, 34, devicePixelRatioF()));
    for (QLabel *label : std::as_const(m_secondaryLabels))
        label->setStyleSheet(QStringLiteral("color: %1;").arg(secondary.name(QColor::HexArgb)));
    findChild<QPushButton *>(QStringLiteral("noProjectNewProject"))
        ->setIcon(SymbolIcons::icon(QStringLiteral("plus.square.on.square"), Color::fromHex(palette.plain)));
    findChild<QPushButton *>(QStringLiteral("noProjectOpenProject"))
        ->setIcon(SymbolIcons::icon(QStringLiteral("folder"), Color::fromHex(palette.plain)));
    m_tree->viewport()->update();
}

// MARK: Presentations

void FileBrowserView::connectPresentations()
{
    connect(m_model, &FileBrowserModel::creatingInChanged, this, &FileBrowserView::presentCreate);
    connect(m_model, &FileBrowserModel::renamingChanged, this, &FileBrowserView::presentRename);
    connect(m_model, &FileBrowserModel::pendingDeleteChanged, this, &FileBrowserView::presentDelete);
    connect(m_model, &FileBrowserModel::movingChanged, this, &FileBrowserView::presentMove);
    connect(m_model, &FileBrowserModel::importingChanged, this, &FileBrowserView::presentImport);
    connect(m_model, &FileBrowserModel::importErrorChanged, this, &FileBrowserView::presentImportError);
    connect(m_model, &FileBrowserModel::switchBlockedChanged, this, &FileBrowserView::presentSwitchBlocked);
    connect(m_model, &FileBrowserModel::viewingChanged, this, &FileBrowserView::presentViewer);
    connect(m_model, &FileBrowserModel::startingProjectChanged, this, &FileBrowserView::presentNewProject);
    connect(m_model, &FileBrowserModel::folderChooserRequested, this, &FileBrowserView::presentFolderChooser);
}

void FileBrowserView::presentCreate()
{
    const std::optional<QString> folder = m_model->creatingIn();
    if (!folder)
        return;
    // A second begin while the dialog is open starts it afresh for the new kind.
    if (auto *old = findChild<TextPrompt *>(QStringLiteral("createDialog"))) {
        old->setObjectName(QString());
        old->disconnect(m_model);
        old->close();
    }
    const bool isFolder = m_model->creatingFolder();
    auto *dialog = new TextPrompt(
        isFolder ? tr("New Folder") : tr("New File"),
        tr("In %1").arg(folder->isEmpty() ? tr("the project") : FileBrowserModel::relativePath(*folder)),
        isFolder ? tr("Folder name") : tr("File name"), tr("Create"), m_theme, this);
    dialog->setObjectName(QStringLiteral("createDialog"));
    QLineEdit *field = dialog->field();
    field->setInputMethodHints(Qt::ImhNoPredictiveText); // names, not words
    connect(dialog, &QDialog::accepted, m_model, [this, field] { m_model->createItem(field->text()); });
    connect(dialog, &QDialog::rejected, m_model, &FileBrowserModel::cancelCreate);
    dialog->open();
}

void FileBrowserView::presentRename()
{
    const std::optional<QString> item = m_model->renaming();
    if (!item || findChild<TextPrompt *>(QStringLiteral("renameDialog")))
        return;
    auto *dialog = new TextPrompt(tr("Rename"),
                                  tr("Enter a new name for %1.").arg(FileBrowserModel::relativePath(*item)),
                                  tr("Name"), tr("Rename"), m_theme, this);
    dialog->setObjectName(QStringLiteral("renameDialog"));
    QLineEdit *field = dialog->field();
    field->setText(m_model->newName());
    connect(dialog, &QDialog::accepted, m_model, [this, field] { m_model->rename(field->text()); });
    connect(dialog, &QDialog::rejected, m_model, &FileBrowserModel::cancelRename);
    dialog->open();
}

void FileBrowserView::presentDelete()
{
    if (!m_model->pendingDelete() || findChild<QMessageBox *>(QStringLiteral("deleteConfirmation")))
        return;
    QMessageBox *box = alert(this, QStringLiteral("deleteConfirmation"), m_model->deleteConfirmationTitle(), {});
    QPushButton *remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    box->addButton(QMessageBox::Cancel);
    connect(box, &QMessageBox::finished, m_model, [this, box, remove] {
        if (box->clickedButton() == remove)
            m_model->confirmDelete();
        else
            m_model->cancelDelete();
    });
    box->open();
}

void FileBrowserView::presentMove()
{
    const std::optional<QString> item = m_model->moving();
    if (!item || findChild<MoveDestinationPicker *>())
        return;
    const QString moved = *item;
    auto *picker = new MoveDestinationPicker(
        moved, m_model->rootPath(), [this, moved](const QString &folder) { m_model->moveItem(moved, folder); }, m_theme,
        this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::rejected, m_model, &FileBrowserModel::cancelMove);
    picker->open();
}

void FileBrowserView::presentImport()
{
    if (!m_model->importing() || !m_services.chooseFiles)
        return;
    QPointer<FileBrowserView> self(this);
    m_services.chooseFiles(this, [self](const QStringList &files) {
        if (self)
            self->m_model->importResult(std::nullopt, files);
    });
}

void FileBrowserView::presentImportError()
{
    const std::optional<QString> error = m_model->importError();
    if (!error)
        return;
    if (auto *old = findChild<QMessageBox *>(QStringLiteral("importErrorAlert"))) {
        old->setObjectName(QString());
        old->disconnect(m_model);
        old->close();
    }
    QMessageBox *box = alert(this, QStringLiteral("importErrorAlert"), tr("Couldn't add files"), *error);
    box->addButton(QMessageBox::Ok);
    connect(box, &QMessageBox::finished, m_model, &FileBrowserModel::clearImportError);
    box->open();
}

void FileBrowserView::presentSwitchBlocked()
{
    if (!m_model->switchBlocked() || findChild<QMessageBox *>(QStringLiteral("agentRunningAlert")))
        return;
    QMessageBox *box = alert(this, QStringLiteral("agentRunningAlert"), tr("The agent is still running"),
                             tr("Changing project now would cut the run off mid-task and lose its output. "
                                "Stop it in the Terminal tab first, or wait for it to finish."));
    box->addButton(QMessageBox::Ok);
    connect(box, &QMessageBox::finished, m_model, &FileBrowserModel::dismissSwitchBlocked);
    box->open();
}

void FileBrowserView::presentViewer()
{
    const std::optional<QString> path = m_model->viewing();
    if (m_viewer && m_viewer->isVisible()) {
        m_viewer->disconnect(m_model);
        m_viewer->close();
    }
    if (!path || !m_services.fileViewer)
        return;
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("fileViewerSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->resize(720, 560);
    const QString name = DisplayName::shown(QFileInfo(*path).fileName());
    sheet->setWindowTitle(name);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<QDialog> shown(sheet);
    const auto closeSheet = [shown] {
        if (shown)
            shown->close();
    };
    QWidget *viewer = m_services.fileViewer(*path, closeSheet, nullptr);
    // A viewer that carries its own themed frame is shown as it is.
    if (viewer->findChild<SheetChrome *>(QString(), Qt::FindDirectChildrenOnly))
        layout->addWidget(viewer);
    else
        layout->addWidget(new SheetChrome(viewer, name, closeSheet, m_theme, sheet));
    connect(sheet, &QDialog::finished, m_model, &FileBrowserModel::closeViewer);
    m_viewer = sheet;
    sheet->open();
}

void FileBrowserView::presentNewProject()
{
    if (!m_model->startingProject() || m_newProject || !m_services.newProjectSheet)
        return;
    QPointer<FileBrowserView> self(this);
    QDialog *sheet
        = m_services.newProjectSheet(this, m_router.newProjectTemplate(), [self](const QString &folder) {
              if (self)
                  self->m_model->projectCreated(folder);
          });
    if (!sheet)
        return;
    m_newProject = sheet;
    connect(sheet, &QDialog::finished, m_model, &FileBrowserModel::newProjectSheetClosed);
    sheet->open();
}

void FileBrowserView::presentFolderChooser()
{
    if (!m_services.chooseFolder)
        return;
    QPointer<FileBrowserView> self(this);
    m_services.chooseFolder(this, [self](const QString &folder) {
        if (self)
            self->m_model->openProjectFolder(folder);
    });
}
