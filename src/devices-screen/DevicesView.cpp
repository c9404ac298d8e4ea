/*
 * Lists connected phones, the iOS project to install on them, the signing team, and a log of the
 * work. User actions go to DevicesModel, and its change signals drive the updates back into the
 * widgets. checkProject() looks up the project and keeps the answer in m_container; showProject()
 * displays it and ends in rebuildRows(), because a row's install button depends on that answer.
 * The constructor builds the header and log area before the first restyle(), which needs their
 * widgets, while device and project lookups wait until the page is shown.
 */
#include "devices-screen/DevicesView.h"

#include "chrome/ClearLayout.h"
#include "chrome/ElidedLabel.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "devices-screen/DeviceRow.h"
#include "devices-screen/LogMirror.h"
#include "devices-screen/NoDevicesPanel.h"
#include "devices-screen/ProjectLookup.h"
#include "devices-screen/SigningBanner.h"
#include "devices-screen/SymbolLabel.h"
#include "devices-screen/TextInk.h"
#include "devices/DevicesModel.h"
#include "devices/ToolLocator.h"
#include "devices/XcodeTools.h"
#include "theme/Color.h"
#include "theme/Theme.h"
#include "theme/ThemeStore.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int HeaderPadding = 12;
constexpr int TeamFieldWidth = 130;

// The role is a pointer to a Palette member, so one helper can read whichever colour the caller
// names.
QColor pageColour(const ThemeStore &theme, QString Palette::*role)
{
    return Color::fromHex(theme.palette().*role);
}

QColor warningOrange()
{
    return *Color::fromName(QStringLiteral("orange"));
}

// The platform's secondary label colour is its text colour at half strength.
QColor secondaryInk(const ThemeStore &theme)
{
    return Color::withOpacity(pageColour(theme, &Palette::plain), 0.5);
}

// Has no colour of its own; restyle() gives it one through a style sheet.
QFrame *dividerLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    return line;
}

// True when `path` lies inside `folder` (both as the file system resolves them).
bool liesInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    // Resolving both paths removes links and "..". The added slash keeps /work/app2 from counting
    // as inside /work/app, and also excludes the folder itself. A path that does not exist
    // resolves to an empty string and gives false.
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

DevicesView::DevicesView(ToolRunner &tools, DeviceSettings &settings, ThemeStore &theme, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_model(new DevicesModel(tools, settings, this))
    , m_refresh(new QPushButton(tr("Refresh"), this))
    , m_projectSymbol(new SymbolLabel(14, this))
    , m_projectName(new ElidedLabel(this))
    , m_projectMissing(new QLabel(this))
    , m_chooseProject(new QPushButton(tr("Project…"), this))
    , m_teamLabel(new QLabel(tr("Signing team (optional)"), this))
    , m_team(new QLineEdit(this))
    , m_teamHint(new QLabel(tr("blank = use the project's own / Xcode signing"), this))
    , m_headerDivider(dividerLine(this))
    , m_noDevices(new NoDevicesPanel(m_theme, this))
    , m_list(new QScrollArea(this))
    , m_banner(new SigningBanner(m_theme, this))
{
    setObjectName(QStringLiteral("devicesView"));

    // The phones, on the page's own ground.
    auto *rows = new QWidget(m_list);
    rows->setObjectName(QStringLiteral("deviceRows"));
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 4, 0, 4);
    m_rowsLayout->setSpacing(0);
    // The layout must be set before setWidget(). That call also turns on the widget's background
    // fill, which is why it is turned off again afterwards, letting the colour from paintEvent()
    // show through.
    m_list->setWidget(rows);
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    rows->setAutoFillBackground(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buildHeader());
    layout->addWidget(m_headerDivider);
    layout->addWidget(m_noDevices, 1);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_banner);
    layout->addWidget(buildLogArea());

    connect(m_refresh, &QPushButton::clicked, m_model, &DevicesModel::refresh);
    connect(m_refresh, &QPushButton::clicked, this, &DevicesView::checkProject);
    connect(m_chooseProject, &QPushButton::clicked, this, &DevicesView::pickProjectFolder);
    connect(m_banner, &SigningBanner::openRequested, this, &DevicesView::openInXcode);
    // textEdited fires for the user's typing but not for setText(), so writing the model's value
    // back into the field does not return to the model.
    connect(m_team, &QLineEdit::textEdited, m_model, &DevicesModel::setTeamID);
    connect(m_model, &DevicesModel::teamIDChanged, this, [this] { showText(m_team, m_model->teamID()); });
    connect(m_model, &DevicesModel::loadingChanged, this, [this] { m_refresh->setEnabled(!m_model->loading()); });
    connect(m_model, &DevicesModel::devicesChanged, this, &DevicesView::rebuildRows);
    // Rows show which phone is being installed on and block installing meanwhile, so both the
    // start and the end of a deployment rebuild them.
    connect(m_model, &DevicesModel::deployingUDIDChanged, this, &DevicesView::rebuildRows);
    // An empty identifier means the deployment has ended; the project is then looked up again, as
    // the folder's contents may have changed.
    connect(m_model, &DevicesModel::deployingUDIDChanged, this, [this] {
        if (m_model->deployingUDID().isEmpty())
            checkProject();
    });
    connect(m_model, &DevicesModel::projectPathOverrideChanged, this, &DevicesView::checkProject);
    connect(m_model, &DevicesModel::signingHelpProjectChanged, this, &DevicesView::updateBanner);
    connect(m_model, &DevicesModel::logChanged, this, &DevicesView::syncLog);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &DevicesView::restyle);

    // These calls fill in the first state, since the signals above report later changes alone.
    // They need the layouts and widgets made by buildHeader() and buildLogArea().
    restyle();
    updateBanner();
    syncLog();
}

QLayout *DevicesView::buildHeader()
{
    m_refresh->setAutoDefault(false);
    auto *refreshRow = new QHBoxLayout;
    refreshRow->addStretch(1);
    refreshRow->addWidget(m_refresh);

    m_projectName->setObjectName(QStringLiteral("devicesProjectName"));
    m_projectMissing->setObjectName(QStringLiteral("devicesProjectMissing"));
    m_projectMissing->setWordWrap(true);
    // The text contains a folder's name, which must be shown literally even if it looks like
    // markup.
    m_projectMissing->setTextFormat(Qt::PlainText);
    m_chooseProject->setAutoDefault(false);
    auto *projectRow = new QHBoxLayout;
    projectRow->setSpacing(8);
    projectRow->addWidget(m_projectSymbol, 0, Qt::AlignVCenter);
    projectRow->addWidget(m_projectName, 1, Qt::AlignVCenter);
    projectRow->addWidget(m_projectMissing, 1, Qt::AlignVCenter);
    projectRow->addWidget(m_chooseProject, 0, Qt::AlignVCenter);

    m_teamLabel->setWordWrap(true);
    m_team->setObjectName(QStringLiteral("devicesTeamField"));
    m_team->setPlaceholderText(QStringLiteral("ABCDE12345"));
    m_team->setFixedWidth(TeamFieldWidth);
    m_team->setText(m_model->teamID());
    m_teamHint->setWordWrap(true);
    // It moves under the row before it gets too narrow; it never widens the page.
    m_teamHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The hint starts inside this row; placeTeamHint() moves it between the row and the column,
    // and tells where it is by asking the row.
    m_teamRow = new QHBoxLayout;
    m_teamRow->setSpacing(8);
    m_teamRow->addWidget(m_teamLabel, 0, Qt::AlignVCenter);
    m_teamRow->addWidget(m_team, 0, Qt::AlignVCenter);
    m_teamRow->addWidget(m_teamHint, 1, Qt::AlignVCenter);
    m_teamColumn = new QVBoxLayout;
    m_teamColumn->setSpacing(4);
    m_teamColumn->addLayout(m_teamRow);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(HeaderPadding, HeaderPadding, HeaderPadding, HeaderPadding);
    header->setSpacing(8);
    header->addLayout(refreshRow);
    header->addLayout(projectRow);
    header->addLayout(m_teamColumn);
    return header;
}

QWidget *DevicesView::buildLogArea()
{
    // One container for the divider and the text, so that syncLog() hides or shows both together.
    m_logArea = new QWidget(this);
    m_logArea->setObjectName(QStringLiteral("devicesLogArea"));
    m_logDivider = dividerLine(m_logArea);
    m_log = new QPlainTextEdit(m_logArea);
    m_log->setObjectName(QStringLiteral("devicesLog"));
    m_log->setReadOnly(true);
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_log->setFixedHeight(200);
    m_log->setFrameShape(QFrame::NoFrame);
    m_log->document()->setDocumentMargin(8);
    auto *logLayout = new QVBoxLayout(m_logArea);
    logLayout->setContentsMargins(0, 0, 0, 0);
    logLayout->setSpacing(0);
    logLayout->addWidget(m_logDivider);
    logLayout->addWidget(m_log);
    return m_logArea;
}

QList<DeviceRow *> DevicesView::rows() const
{
    // Rows are created as direct children of the scroll area's widget, so they are found there and
    // no separate list has to be kept in step.
    return m_list->widget()->findChildren<DeviceRow *>(Qt::FindDirectChildrenOnly);
}

void DevicesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Every showing asks again, since phones and project files can change while the page is
    // hidden.
    m_model->refresh();
    checkProject();
}

void DevicesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeTeamHint();
}

void DevicesView::paintEvent(QPaintEvent *)
{
    // The scroll area's viewport and the rows' widget leave their background unfilled, so this
    // fill is the ground seen behind the phones.
    QPainter(this).fillRect(rect(), pageColour(m_theme, &Palette::background));
}

QString DevicesView::emptyDescription() const
{
    if (locateTool(QString::fromLatin1(XcodeTools::Xcrun)).isEmpty())
        return tr("xcrun is not installed on this computer (Xcode's tools run only on macOS).");
    return tr("Connect an iPhone via USB (unlock + trust), then Refresh.");
}

void DevicesView::rebuildRows()
{
    // The list is made anew rather than patched, because a change of project or deployment can
    // alter every row, not just one.
    clearLayout(m_rowsLayout);
    const bool empty = m_model->devices().isEmpty();
    m_noDevices->setVisible(empty);
    m_list->setVisible(!empty);
    if (empty) {
        m_noDevices->setDescription(emptyDescription());
        return;
    }
    const bool deploying = !m_model->deployingUDID().isEmpty();
    for (const IOSDevice &device : m_model->devices()) {
        // Installing needs a connected phone, a found project and no deployment under way on any
        // phone; one running install therefore disables the button on the others too.
        const bool installable = DeviceRow::isConnected(device) && m_container.has_value() && !deploying;
        auto *row
            = new DeviceRow(device, m_model->deployingUDID() == device.id, installable, m_theme, m_list->widget());
        // The device is captured by value, so the button keeps working on its own copy when the
        // model replaces its list.
        connect(row, &DeviceRow::installRequested, this, [this, device] { m_model->buildAndInstall(device); });
        m_rowsLayout->addWidget(row);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    m_rowsLayout->addStretch(1);
    // At once, not when the layout gets to it, and only once the list is whole: showing a row lays the list out.
    for (DeviceRow *row : rows())
        row->show();
}

void DevicesView::checkProject()
{
    // The folder asked about travels with the request, so that the answer can be compared with the
    // folder current when it arrives.
    const QString folder = m_model->projectPath();
    lookUpXcodeProject(this, folder, [this, folder](const std::optional<XcodeContainer> &container) {
        // A lookup of a folder chosen before the latest one is stale.
        if (folder != m_model->projectPath())
            return;
        m_container = container;
        // Stays set after the first answer, so later lookups leave the previous result on show
        // instead of going back to the "Looking for" text.
        m_projectChecked = true;
        showProject();
    });
}

void DevicesView::showProject()
{
    const QString folder = QFileInfo(m_model->projectPath()).fileName();
    const QColor quiet = Color::withOpacity(pageColour(m_theme, &Palette::plain), 0.6);
    // There are three states: not looked up yet, found, and not found. The name label serves the
    // first two and the wrapping label the third, so exactly one of them is visible.
    const bool missing = m_projectChecked && !m_container;
    m_projectSymbol->setVisible(m_projectChecked);
    m_projectName->setVisible(!missing);
    m_projectMissing->setVisible(missing);
    if (!m_projectChecked) {
        m_projectName->setFullText(tr("Looking for the iOS project in %1…").arg(folder), Qt::ElideMiddle);
    } else if (m_container) {
        m_projectSymbol->setSymbol(QStringLiteral("hammer.fill"), secondaryInk(m_theme));
        m_projectName->setFullText(QFileInfo(m_container->path).fileName(), Qt::ElideMiddle);
    } else {
        m_projectSymbol->setSymbol(QStringLiteral("questionmark.folder"), warningOrange());
        m_projectMissing->setText(tr("No iOS project found in %1").arg(folder));
    }
    // Set on each call, not just when the text changes, because restyle() relies on this method to
    // apply new theme colours.
    setTextInk(*m_projectName, quiet);
    setTextInk(*m_projectMissing, warningOrange());
    // Whether a project was found decides if the rows can install, and rebuilding also gives them
    // the current theme.
    rebuildRows();
}

void DevicesView::updateBanner()
{
    m_banner->setVisible(!m_model->signingHelpProject().isEmpty());
}

void DevicesView::syncLog()
{
    m_logArea->setVisible(!m_model->log().isEmpty());
    // Only new text is added; the view keeps the reader's place.
    mirrorLog(*m_log, m_shownLog, m_model->log());
}

void DevicesView::placeTeamHint()
{
    // Beside the field while that leaves it room for a few words a line,
    // else on a line of its own under the row.
    const int room = width() - 2 * HeaderPadding - m_teamLabel->fontMetrics().horizontalAdvance(m_teamLabel->text())
                     - TeamFieldWidth - 2 * m_teamRow->spacing();
    // A third of the hint's width means it may wrap to about three lines. For example, with a page
    // 400 wide, a label of 120 and a hint of 300, the room is 400 - 24 - 120 - 130 - 16 = 110, at
    // least 100, so it stays beside the field; at 380 it is 90 and the hint moves below.
    const bool beside = room >= m_teamHint->fontMetrics().horizontalAdvance(m_teamHint->text()) / 3;
    // Nothing is done when the hint is already in the right place, so ordinary resizes do not
    // disturb the layouts.
    if (beside == (m_teamRow->indexOf(m_teamHint) >= 0))
        return;
    if (beside) {
        m_teamColumn->removeWidget(m_teamHint);
        m_teamRow->addWidget(m_teamHint, 1, Qt::AlignVCenter);
        m_teamRow->setStretchFactor(m_teamLabel, 0);
    } else {
        m_teamRow->removeWidget(m_teamHint);
        m_teamColumn->addWidget(m_teamHint);
        // Without the hint the label takes the row's spare width, which gives its wrapped text
        // more room; the other branch hands that width back to the hint.
        m_teamRow->setStretchFactor(m_teamLabel, 1);
    }
}

void DevicesView::restyle()
{
    const ThemeStore &theme = m_theme;
    const QColor plain = pageColour(m_theme, &Palette::plain);
    const QColor quiet = Color::withOpacity(plain, 0.6);
    const QFont caption = theme.font(0.85);
    // The system monospace, or its fixed-pitch stand-in, at the caption size of the current text size.
    const QFont monoCaption = appFont(AppFont::systemMono, caption.pointSizeF());

    QPalette page = palette();
    page.setColor(QPalette::WindowText, plain);
    // Child widgets without a colour of their own inherit this one; the quieter labels are set one
    // by one below.
    setPalette(page);
    m_refresh->setIcon(SymbolIcons::icon(QStringLiteral("arrow.clockwise"), plain, 14));
    m_projectName->setFont(caption);
    m_projectMissing->setFont(caption);
    m_teamLabel->setFont(caption);
    setTextInk(*m_teamLabel, quiet);
    m_team->setFont(monoCaption);
    m_teamHint->setFont(theme.font(0.75));
    setTextInk(*m_teamHint, quiet);
    const QString line = QStringLiteral("QFrame { background: %1; border: none; }").arg(theme.palette().border);
    m_headerDivider->setStyleSheet(line);
    m_logDivider->setStyleSheet(line);
    m_log->setFont(monoCaption);
    m_log->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; }")
                             .arg(theme.palette().surface, theme.palette().plain));
    // The rows, the project's symbol and the hint's place take the new colours and sizes.
    showProject();
    // Has to follow the font changes above, because it measures the label and the hint with their
    // current fonts.
    placeTeamHint();
    update();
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
    // Returns at once, and the dialog deletes itself on closing. A choice goes to the model, whose
    // projectPathOverrideChanged then starts checkProject(); cancelling emits no fileSelected and
    // leaves the project as it was.
    dialog->open();
}

void DevicesView::openInXcode()
{
    // Only a folder inside the project goes to the default handler; a file
    // could start a program.
    const QString container = m_model->signingHelpProject();
    // With no project to help with, the path is empty and not a folder, so nothing opens. Since
    // links are resolved, one that sits inside the project but leads out of it is refused as well.
    if (QFileInfo(container).isDir() && liesInside(container, m_model->projectPath()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(container));
}
