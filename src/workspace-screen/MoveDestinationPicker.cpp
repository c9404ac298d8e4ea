#include "workspace-screen/MoveDestinationPicker.h"

#include "chrome/SheetChrome.h"
#include "chrome/SymbolIcons.h"
#include "core/DisplayName.h"
#include "project/ProjectListing.h"
#include "workspace/FileOperations.h"
#include "workspace/FileTree.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int FolderRole = Qt::UserRole + 1;

QWidget *destinationRow(const QString &label, bool current, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *symbol = new QLabel(row);
    symbol->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("folder.fill"), QColor(0x0a, 0x84, 0xff), 16, row->devicePixelRatioF()));
    layout->addWidget(symbol);
    layout->addWidget(new QLabel(label, row));
    layout->addStretch(1);
    if (current) {
        auto *mark = new QLabel(QObject::tr("current"), row);
        mark->setObjectName(QStringLiteral("currentMark"));
        mark->setForegroundRole(QPalette::PlaceholderText);
        QFont small = mark->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        mark->setFont(small);
        layout->addWidget(mark);
    }
    return row;
}

} // namespace

MoveDestinationPicker::MoveDestinationPicker(const QString &item, const QString &root, PickAction onPick,
                                             ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_item(item)
    , m_root(root)
    , m_onPick(std::move(onPick))
{
    setObjectName(QStringLiteral("moveDestinationPicker"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(420, 360);
    const QString title = tr("Move \u201C%1\u201D to\u2026").arg(DisplayName::shown(QFileInfo(item).fileName()));
    setWindowTitle(title);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *newRow = new QHBoxLayout;
    m_newFolder = new QLineEdit(content);
    m_newFolder->setObjectName(QStringLiteral("newFolderName"));
    m_newFolder->setPlaceholderText(tr("New folder name"));
    newRow->addWidget(m_newFolder, 1);
    m_create = new QPushButton(tr("Create"), content);
    m_create->setObjectName(QStringLiteral("createFolder"));
    m_create->setAutoDefault(false);
    m_create->setEnabled(false);
    newRow->addWidget(m_create);
    column->addLayout(newRow);

    m_list = new QListWidget(content);
    m_list->setObjectName(QStringLiteral("destinations"));
    const QString present = QFileInfo(item).path();
    for (const QString &folder : FileTree::moveDestinations(item, root)) {
        auto *entry = new QListWidgetItem(m_list);
        entry->setData(FolderRole, folder);
        const QString label
            = folder == root ? tr("/ (project root)") : projectRelativePath(QUrl::fromLocalFile(folder));
        QWidget *row = destinationRow(label, folder == present, m_list);
        entry->setSizeHint(row->sizeHint());
        entry->setData(Qt::AccessibleTextRole, label);
        m_list->setItemWidget(entry, row);
    }
    column->addWidget(m_list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tr("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelMove"));
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    column->addLayout(buttons);

    SheetChrome::fill(
        this, content, title, [this] { reject(); }, theme);

    connect(m_newFolder, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_create->setEnabled(FileOperations::pickerFolderTarget(m_root, text).has_value());
    });
    connect(m_create, &QPushButton::clicked, this, &MoveDestinationPicker::createAndPick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *entry) { pick(entry->data(FolderRole).toString()); });
}

QStringList MoveDestinationPicker::destinations() const
{
    QStringList folders;
    for (int i = 0; i < m_list->count(); ++i)
        folders << m_list->item(i)->data(FolderRole).toString();
    return folders;
}

void MoveDestinationPicker::pick(const QString &folder)
{
    const PickAction onPick = m_onPick;
    accept();
    if (onPick)
        onPick(folder);
}

void MoveDestinationPicker::createAndPick()
{
    const std::optional<QString> target = FileOperations::pickerFolderTarget(m_root, m_newFolder->text());
    if (!target)
        return;
    QDir().mkpath(*target);
    pick(*target);
}
