#pragma once

#include <QFrame>

class ElidedLabel;
class ProjectStore;
class QLabel;
class ThemeStore;

// The panel's project header: which project is open and where it lives, on
// the surface colour with an accent bar at its leading edge. A click opens
// its menu.
class ProjectHeader : public QFrame
{
    Q_OBJECT

public:
    ProjectHeader(ProjectStore &project, ThemeStore &theme, QWidget *parent = nullptr);

    ElidedLabel *detailLabel() const { return m_detail; }
    QLabel *nameLabel() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showProject();

    ProjectStore &m_project;
    ThemeStore &m_theme;
    QLabel *m_symbol;
    QLabel *m_caption;
    ElidedLabel *m_name;
    ElidedLabel *m_detail;
    QLabel *m_switch;
    QLabel *m_chevrons;
};
