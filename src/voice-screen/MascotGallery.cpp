/*
 * Shows a window-modal sheet with an animated preview, a name and a description for each pose, in
 * a grid that adapts to the width. The constructor builds the cells, puts their container into the
 * scroll area, wraps that in the sheet chrome and only then places the cells. Later resizes go
 * through placeCells again, which moves existing cells and creates none.
 */
#include "voice-screen/MascotGallery.h"

#include "chrome/SheetChrome.h"
#include "theme/Color.h"
#include "config/SettingsStore.h"
#include "theme/ThemeStore.h"
#include "chrome/AdaptiveGrid.h"
#include "mascots-screen/MascotView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
constexpr int GridPadding = 16;
} // namespace

MascotGallery::MascotGallery(const QString &style, ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_theme(theme)
    , m_style(style)
    , m_poses(defaultPoses())
    , m_scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("mascotGallery"));
    const QString title = SettingsStore::avatarStyleDisplayName(style);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("mascotGalleryGrid"));
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(GridPadding, GridPadding, GridPadding, GridPadding);
    m_grid->setHorizontalSpacing(ColumnSpacing);
    m_grid->setVerticalSpacing(RowSpacing);
    m_grid->setAlignment(Qt::AlignTop);
    // Cells and previews are appended in pose order, so one index means the same pose in m_poses,
    // m_previews and m_cells.
    for (const Pose &pose : m_poses)
        m_cells.append(cellFor(pose, content));
    m_scroll->setWidget(content);
    // The content follows the viewport's width, which is what placeCells measures; otherwise the
    // grid would keep its own width and scroll sideways.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    auto *chrome = SheetChrome::fill(this, m_scroll, title, {}, m_theme);
    chrome->hideScrollingBackgrounds();
    m_done = chrome->addTrailingButton(tr("Done"), "galleryDone");
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // This comes to 404 by 540. Less the padding, 372 remains across: enough for two columns (2 *
    // 150 + 16 = 316) but not for three (3 * 150 + 2 * 16 = 482).
    resize(2 * (MinimumColumnWidth + ColumnSpacing) + 2 * GridPadding + 40, 2 * (PreviewHeight + 70) + 80);
    // Resizing a hidden widget delivers its resize event only when it is shown, so the first
    // placement is made here.
    placeCells();
}

QList<MascotGallery::Pose> MascotGallery::defaultPoses()
{
    // The three flags at the end of each entry are speaking, waving and walking, in that order;
    // Idle has none set.
    const auto id = [] { return QUuid::createUuid(); };
    return {
        {id(), tr("Idle"), tr("Blinks, tilts its head, breathes"), false, false, false},
        {id(), tr("Talking"), tr("Mouth tracks the voice"), true, false, false},
        {id(), tr("Waving"), tr("Raises an arm and swings it"), false, true, false},
        {id(), tr("Walking"), tr("Rhythmic bob, both feet moving"), false, false, true},
    };
}

int MascotGallery::columnsFor(int contentWidth)
{
    return AdaptiveGrid::columnsFor(contentWidth, MinimumColumnWidth, ColumnSpacing);
}

QWidget *MascotGallery::cellFor(const Pose &pose, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("mascotGalleryCell"));
    auto *stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    // The first flag is on for all poses, Idle included; the other three come from the pose.
    auto *preview = new MascotView(m_style, CanvasMascotFlags{true, pose.speaking, pose.waving, pose.walking}, cell);
    preview->setFixedHeight(PreviewHeight);
    // Half a column, 75, is the least width, so the preview itself does not force a column to its
    // full minimum.
    preview->setMinimumWidth(MinimumColumnWidth / 2);
    m_previews.append(preview);
    auto *name = new QLabel(pose.name, cell);
    name->setObjectName(QStringLiteral("poseName"));
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignHCenter);
    QFont subheadline = name->font();
    subheadline.setPointSizeF(subheadline.pointSizeF() * 0.95);
    subheadline.setWeight(QFont::DemiBold);
    name->setFont(subheadline);
    auto *what = new QLabel(pose.what, cell);
    what->setObjectName(QStringLiteral("poseWhat"));
    what->setTextFormat(Qt::PlainText);
    what->setWordWrap(true);
    what->setAlignment(Qt::AlignHCenter);
    // The secondary colour: the theme's plain text at 60 %.
    QColor secondary = Color::fromHex(m_theme.palette().plain);
    secondary.setAlphaF(0.6);
    // Working on a copy of the label's palette changes the text colour and leaves the other roles
    // as they were.
    QPalette whatPalette = what->palette();
    whatPalette.setColor(QPalette::WindowText, secondary);
    what->setPalette(whatPalette);
    QFont caption = what->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.8);
    what->setFont(caption);
    stack->addWidget(preview);
    stack->addWidget(name);
    stack->addWidget(what);
    return cell;
}

void MascotGallery::placeCells()
{
    // The grid's own margins lie inside the viewport and have to come off first: a viewport of 404
    // leaves 372 for columns.
    const int columns = columnsFor(m_scroll->viewport()->width() - 2 * GridPadding);
    // Dragging the window edge sends many resize events, and the grid is rearranged only when the
    // count changes. m_columns starts at 0, so the first real count gets through.
    if (columns == m_columns)
        return;
    m_columns = columns;
    AdaptiveGrid::place(*m_grid, m_cells, columns);
}

void MascotGallery::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeCells();
}
