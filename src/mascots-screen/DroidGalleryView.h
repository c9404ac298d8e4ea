#pragma once

#include "mascots/DroidPose.h"

#include <QList>
#include <QScrollArea>

class DroidRobotView;
class QComboBox;
class QGridLayout;
class QWidget;

// A showcase of the droid: all twelve expressions as full-body droids in an
// adaptive grid, with a menu that puts every one into the same body pose
// (Automatic: each expression's own). A viewer only; it stores nothing.
class DroidGalleryView : public QScrollArea
{
    Q_OBJECT

public:
    static constexpr int MinimumColumnWidth = 210;
    static constexpr int Spacing = 18;
    static constexpr int Padding = 24;
    static constexpr int DroidHeight = 255;

    explicit DroidGalleryView(QWidget *parent = nullptr);

    // Columns that fit a content width: at least one.
    static int columnsFor(int contentWidth);

    DroidPose pose() const { return m_pose; }
    void setPose(DroidPose pose);
    QComboBox *poseMenu() const { return m_poseMenu; }
    const QList<DroidRobotView *> &droids() const { return m_droids; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeTile(DroidRobotView *droid, const QString &caption);
    void arrangeTiles();

    DroidPose m_pose = DroidPose::automatic;
    QComboBox *m_poseMenu;
    QGridLayout *m_grid;
    QList<QWidget *> m_tiles;
    QList<DroidRobotView *> m_droids;
    int m_columns = 0;
};
