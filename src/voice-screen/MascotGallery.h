#pragma once

#include <QDialog>
#include <QList>
#include <QUuid>

class MascotView;
class QGridLayout;
class QPushButton;
class QScrollArea;
class ThemeStore;

// The chosen mascot once per animation, each with its name and what it does,
// in a sheet titled with the style's name and closed by "Done".
class MascotGallery : public QDialog
{
    Q_OBJECT

public:
    struct Pose
    {
        QUuid id;
        QString name;
        QString what;
        bool speaking = false;
        bool waving = false;
        bool walking = false;
    };

    static constexpr int MinimumColumnWidth = 150;
    static constexpr int ColumnSpacing = 16;
    static constexpr int RowSpacing = 20;
    static constexpr int PreviewHeight = 160;

    MascotGallery(const QString &style, ThemeStore &theme, QWidget *parent = nullptr);

    // Idle, Talking, Waving and Walking, each with a new id.
    static QList<Pose> defaultPoses();
    static int columnsFor(int contentWidth);

    QString style() const { return m_style; }
    QList<Pose> poses() const { return m_poses; }
    QList<MascotView *> previews() const { return m_previews; }
    QPushButton *doneButton() const { return m_done; }
    int columnCount() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *cellFor(const Pose &pose, QWidget *parent);
    void placeCells();

    ThemeStore &m_theme;
    QString m_style;
    QList<Pose> m_poses;
    QList<MascotView *> m_previews;
    QList<QWidget *> m_cells;
    QScrollArea *m_scroll;
    QGridLayout *m_grid = nullptr;
    QPushButton *m_done = nullptr;
    int m_columns = 0;
};
