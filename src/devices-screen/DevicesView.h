#pragma once

#include "devices/XcodeProject.h"

#include <QWidget>

#include <optional>

class DevicesModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The iPhone page: the project to deploy, the optional signing team, the
// connected phones with a Build & Install button each, the signing banner
// after a signing failure and the deployment's log. Thin over its own
// DevicesModel.
class DevicesView : public QWidget
{
    Q_OBJECT

public:
    explicit DevicesView(QWidget *parent = nullptr);

    DevicesModel &model() const { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildRows();
    // Looks for the Xcode project on a worker; the rows follow its answer.
    void checkProject();
    void showProject();
    void updateBanner();
    void syncLog();
    void pickProjectFolder();
    void openInXcode();
    QString emptyText() const;

    DevicesModel *m_model;
    QPushButton *m_refresh;
    QLabel *m_project;
    QLineEdit *m_team;
    QWidget *m_rows;
    QVBoxLayout *m_rowsLayout;
    QWidget *m_banner;
    QPlainTextEdit *m_log;
    QString m_shownLog;
    std::optional<XcodeContainer> m_container;
    bool m_projectChecked = false;
};
