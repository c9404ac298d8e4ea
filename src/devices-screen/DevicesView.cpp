#include "devices-screen/DevicesView.h"

#include "devices-screen/LogMirror.h"
#include "devices-screen/ProjectLookup.h"
#include "devices/DevicesModel.h"
#include "devices/ToolLocator.h"
#include "devices/XcodeTools.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// True when `path` lies inside `folder` (both as the file system resolves them).
bool liesInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

DevicesView::DevicesView(QWidget *parent)
    : QWidget(parent)
    , m_model(new DevicesModel(ToolRunner::shared(), this))
    , m_refresh(new QPushButton(tr("Refresh"), this))
    , m_project(new QLabel(this))
    , m_team(new QLineEdit(this))
    , m_rows(new QWidget(this))
    , m_rowsLayout(new QVBoxLayout(m_rows))
    , m_banner(new QWidget(this))
    , m_log(new QPlainTextEdit(this))
{
    auto *chooseProject = new QPushButton(tr("Project…"), this);
    auto *header = new QHBoxLayout;
    header->addWidget(m_project, 1);
    header->addWidget(chooseProject);
    header->addWidget(m_refresh);
    m_project->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_project->setWordWrap(true);

    auto *teamRow = new QHBoxLayout;
    auto *teamLabel = new QLabel(tr("Signing team (optional)"), this);
    teamLabel->setWordWrap(true);
    teamRow->addWidget(teamLabel, 1);
    m_team->setPlaceholderText(QStringLiteral("ABCDE12345"));
    m_team->setFixedWidth(130);
    m_team->setText(m_model->teamID());
    teamRow->addWidget(m_team);
    // Under the field: the panel is narrow.
    auto *teamHint = new QLabel(tr("blank = use the project's own / Xcode signing"), this);
    teamHint->setWordWrap(true);

    auto *bannerLayout = new QVBoxLayout(m_banner);
    auto *bannerTitle = new QLabel(tr("One-time signing setup needed"), m_banner);
    QFont bold = bannerTitle->font();
    bold.setBold(true);
    bannerTitle->setFont(bold);
    // Wrapped, or its one line would make the banner wider than the panel
    // and its text would be measured for that width.
    bannerTitle->setWordWrap(true);
    auto *bannerText = new QLabel(
        tr("This bundle id has no provisioning profile yet. Open the project in Xcode, choose your Team under Signing "
           "& Capabilities (Xcode creates the profile), then Build & Install again — future builds are headless."),
        m_banner);
    bannerText->setWordWrap(true);
    auto *openXcode = new QPushButton(tr("Open in Xcode"), m_banner);
    bannerLayout->addWidget(bannerTitle);
    bannerLayout->addWidget(bannerText);
    bannerLayout->addWidget(openXcode, 0, Qt::AlignLeft);
    m_banner->setObjectName(QStringLiteral("signingBanner"));
    m_banner->setStyleSheet(QStringLiteral("#signingBanner { background: rgba(255, 149, 0, 31); }"));

    m_log->setReadOnly(true);
    // Up to 200 high; it gives way first when the banner needs the room.
    m_log->setMinimumHeight(90);
    m_log->setMaximumHeight(200);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(teamRow);
    layout->addWidget(teamHint);
    layout->addWidget(m_rows, 1);
    layout->addWidget(m_banner);
    layout->addWidget(m_log, 1);

    connect(m_refresh, &QPushButton::clicked, m_model, &DevicesModel::refresh);
    connect(m_refresh, &QPushButton::clicked, this, &DevicesView::checkProject);
    connect(chooseProject, &QPushButton::clicked, this, &DevicesView::pickProjectFolder);
    connect(openXcode, &QPushButton::clicked, this, &DevicesView::openInXcode);
    connect(m_team, &QLineEdit::textEdited, m_model, &DevicesModel::setTeamID);
    connect(m_model, &DevicesModel::teamIDChanged, this, [this] {
        if (m_team->text() != m_model->teamID())
            m_team->setText(m_model->teamID());
    });
    connect(m_model, &DevicesModel::loadingChanged, this, [this] { m_refresh->setEnabled(!m_model->loading()); });
    connect(m_model, &DevicesModel::devicesChanged, this, &DevicesView::rebuildRows);
    connect(m_model, &DevicesModel::deployingUDIDChanged, this, &DevicesView::rebuildRows);
    connect(m_model, &DevicesModel::deployingUDIDChanged, this, [this] {
        if (m_model->deployingUDID().isEmpty())
            checkProject();
    });
    connect(m_model, &DevicesModel::projectPathOverrideChanged, this, &DevicesView::checkProject);
    connect(m_model, &DevicesModel::signingHelpProjectChanged, this, &DevicesView::updateBanner);
    connect(m_model, &DevicesModel::logChanged, this, &DevicesView::syncLog);

    showProject();
    updateBanner();
    syncLog();
}

void DevicesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->refresh();
    checkProject();
}

QString DevicesView::emptyText() const
{
    if (locateTool(QString::fromLatin1(XcodeTools::Xcrun)).isEmpty())
        return tr("No iOS devices\nxcrun is not installed on this computer (Xcode's tools run only on macOS).");
    return tr("No iOS devices\nConnect an iPhone via USB (unlock + trust), then Refresh.");
}

void DevicesView::rebuildRows()
{
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool haveProject = m_container.has_value();
    const bool deploying = !m_model->deployingUDID().isEmpty();
    if (m_model->devices().isEmpty()) {
        auto *empty = new QLabel(emptyText(), m_rows);
        empty->setAlignment(Qt::AlignCenter);
        empty->setWordWrap(true);
        m_rowsLayout->addWidget(empty, 1);
        return;
    }
    for (const IOSDevice &device : m_model->devices()) {
        // The phone and its state on one line, its action under them.
        auto *row = new QWidget(m_rows);
        auto *rowLayout = new QGridLayout(row);
        QString detail = device.model;
        if (!device.osVersion.isEmpty())
            detail += QStringLiteral(" · iOS ") + device.osVersion;
        auto *name = new QLabel(device.name + QLatin1Char('\n') + detail, row);
        name->setWordWrap(true);
        rowLayout->addWidget(name, 0, 0);
        rowLayout->setColumnStretch(0, 1);
        const bool connected = device.state.toLower() == QLatin1String(IOSDevice::Connected);
        rowLayout->addWidget(new QLabel(connected ? tr("connected") : tr("unavailable"), row), 0, 1, Qt::AlignRight);
        if (m_model->deployingUDID() == device.id) {
            rowLayout->addWidget(new QLabel(tr("Working…"), row), 1, 0, 1, 2, Qt::AlignRight);
        } else {
            auto *install = new QPushButton(tr("Build && Install"), row);
            install->setEnabled(connected && haveProject && !deploying);
            connect(install, &QPushButton::clicked, this, [this, device] { m_model->buildAndInstall(device); });
            rowLayout->addWidget(install, 1, 0, 1, 2, Qt::AlignRight);
        }
        m_rowsLayout->addWidget(row);
    }
    m_rowsLayout->addStretch(1);
}

void DevicesView::checkProject()
{
    const QString folder = m_model->projectPath();
    lookUpXcodeProject(this, folder, [this, folder](const std::optional<XcodeContainer> &container) {
        // A lookup of a folder chosen before the latest one is stale.
        if (folder != m_model->projectPath())
            return;
        m_container = container;
        m_projectChecked = true;
        showProject();
    });
}

void DevicesView::showProject()
{
    const QString folder = QFileInfo(m_model->projectPath()).fileName();
    if (!m_projectChecked)
        m_project->setText(tr("Looking for the iOS project in %1…").arg(folder));
    else if (m_container)
        m_project->setText(QFileInfo(m_container->path).fileName());
    else
        m_project->setText(tr("No iOS project found in %1").arg(folder));
    rebuildRows();
}

void DevicesView::updateBanner()
{
    m_banner->setVisible(!m_model->signingHelpProject().isEmpty());
}

void DevicesView::syncLog()
{
    m_log->setVisible(!m_model->log().isEmpty());
    mirrorLog(*m_log, m_shownLog, m_model->log());
}

void DevicesView::pickProjectFolder()
{
    auto *dialog = new QFileDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, tr("Select iOS project folder"));
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, m_model, &DevicesModel::setProjectPathOverride);
    dialog->open();
}

void DevicesView::openInXcode()
{
    // Only a folder inside the project goes to the default handler; a file
    // could start a program.
    const QString container = m_model->signingHelpProject();
    if (QFileInfo(container).isDir() && liesInside(container, m_model->projectPath()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(container));
}
