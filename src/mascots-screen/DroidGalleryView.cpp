/*
 * Builds a scrolling page with a heading, a pose menu and one captioned tile per expression. The
 * constructor creates the widgets once; afterwards only the poses and the grid positions change. A
 * pose chosen in the menu and one given by a caller both go through setPose, which keeps m_pose,
 * the menu and the droids in step. Width changes arrive in resizeEvent and reach arrangeTiles,
 * which moves the tiles only when the column count differs.
 */
#include "mascots-screen/DroidGalleryView.h"
#include "chrome/AdaptiveGrid.h"

#include "mascots-screen/DroidRobotView.h"
#include "mascots/DroidExpression.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A tile's card: a continuous-cornered rectangle in the text colour at 4.5 %.
class GalleryTile : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor tint = palette().color(QPalette::WindowText);
        tint.setAlphaF(0.045f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(rect(), 24, 24);
    }
};

} // namespace

DroidGalleryView::DroidGalleryView(QWidget *parent)
    : QScrollArea(parent)
    , m_poseMenu(new QComboBox)
    , m_grid(new QGridLayout)
{
    setObjectName(QStringLiteral("droidGallery"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A bar that is always present keeps the viewport width the same whether or not the content is
    // taller than the view.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(Padding, Padding, Padding, Padding);
    stack->setSpacing(20);

    auto *title = new QLabel(tr("Meet your agents"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    title->setFont(big);
    auto *subtitle = new QLabel(tr("Twelve expressions. One helpful crew."));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(title);
    stack->addWidget(subtitle);

    auto *poseRow = new QHBoxLayout;
    auto *poseLabel = new QLabel(tr("Body pose"));
    poseLabel->setBuddy(m_poseMenu);
    m_poseMenu->setObjectName(QStringLiteral("bodyPose"));
    m_poseMenu->setAccessibleName(tr("Body pose"));
    for (DroidPose pose : allDroidPoses())
        m_poseMenu->addItem(droidPoseDisplayName(pose), int(pose));
    poseRow->addWidget(poseLabel);
    poseRow->addWidget(m_poseMenu);
    poseRow->addStretch();
    // The label and the menu were created without a parent; they become children of content here,
    // when their row joins a layout installed on it.
    stack->addLayout(poseRow);
    // Connected after the menu is filled, because the first item added to an empty combo box
    // becomes current and emits currentIndexChanged, which would call setPose in the middle of
    // construction.
    connect(m_poseMenu, &QComboBox::currentIndexChanged, this,
            [this](int index) { setPose(DroidPose(m_poseMenu->itemData(index).toInt())); });

    m_grid->setHorizontalSpacing(Spacing);
    m_grid->setVerticalSpacing(Spacing);
    for (DroidExpression expression : allDroidExpressions()) {
        auto *droid = new DroidRobotView(expression, m_pose, DroidPalette::standard());
        droid->setObjectName(droidExpressionName(expression));
        m_droids.append(droid);
        m_tiles.append(makeTile(droid, droidExpressionDisplayName(expression)));
    }
    stack->addLayout(m_grid);
    stack->addStretch();
    setWidget(content);
    arrangeTiles();
}

QWidget *DroidGalleryView::makeTile(DroidRobotView *droid, const QString &caption)
{
    auto *tile = new GalleryTile;
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);
    droid->setFixedHeight(DroidHeight);
    // 105 px plus the two 16 px margins makes 137 px, so the droid does not force a tile wider
    // than the 210 px column.
    droid->setMinimumWidth(MinimumColumnWidth / 2);
    auto *name = new QLabel(caption);
    QFont headline = name->font();
    headline.setBold(true);
    name->setFont(headline);
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(droid);
    column->addWidget(name);
    return tile;
}

int DroidGalleryView::columnsFor(int contentWidth)
{
    return AdaptiveGrid::columnsFor(contentWidth, MinimumColumnWidth, Spacing);
}

void DroidGalleryView::setPose(DroidPose pose)
{
    m_pose = pose;
    const int index = m_poseMenu->findData(int(pose));
    // Changing the index emits currentIndexChanged and re-enters setPose. The nested call finds
    // the index already equal, so the recursion ends there, and the droids ignore a pose they
    // already have.
    if (m_poseMenu->currentIndex() != index)
        m_poseMenu->setCurrentIndex(index);
    for (DroidRobotView *droid : std::as_const(m_droids))
        droid->setPose(pose);
}

void DroidGalleryView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    arrangeTiles();
}

void DroidGalleryView::arrangeTiles()
{
    // Columns follow the gallery's own width, as overlay scroll bars would leave it.
    const int columns = columnsFor(width() - 2 * Padding);
    // m_columns starts at 0 and columnsFor gives at least one, so the constructor's call gets past
    // this check and places the tiles for the first time.
    if (columns == m_columns)
        return;
    m_columns = columns;
    AdaptiveGrid::place(*m_grid, m_tiles, columns);
}
