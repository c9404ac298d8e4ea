#pragma once

#include "devices/XcodeProject.h"

#include <QList>
#include <QWidget>

#include <optional>

class DeviceRow;
class DeviceSettings;
class DevicesModel;
class ElidedLabel;
class NoDevicesPanel;
class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class SigningBanner;
class SymbolLabel;
class ThemeStore;
class ToolRunner;

// The iPhone page: the project to deploy, the optional signing team, the
// connected phones with a Build & Install button each, the signing banner
// after a signing failure and the deployment's log. Thin over its own
// DevicesModel; drawn in the current theme and drawn again when it changes.
class DevicesView : public QWidget
{
    Q_OBJECT

public:
    DevicesView(ToolRunner &tools, DeviceSettings &settings, ThemeStore &theme, QWidget *parent = nullptr);

    DevicesModel &model() const { return *m_model; }

    QPushButton *refreshButton() const { return m_refresh; }
    // A hammer while the project is found, else an orange question mark on a folder.
    SymbolLabel *projectSymbol() const { return m_projectSymbol; }
    // The found project's file name, cut in the middle.
    ElidedLabel *projectName() const { return m_projectName; }
    // "No iOS project found in …", in orange.
    QLabel *projectMissing() const { return m_projectMissing; }
    QLineEdit *teamField() const { return m_team; }
    QLabel *teamHint() const { return m_teamHint; }
    NoDevicesPanel *noDevicesPanel() const { return m_noDevices; }
    QList<DeviceRow *> rows() const;
    SigningBanner *signingBanner() const { return m_banner; }
    // The divider and the log under it; shown once the log has text.
    QWidget *logArea() const { return m_logArea; }
    QPlainTextEdit *logView() const { return m_log; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLayout *buildHeader();
    QWidget *buildLogArea();
    void rebuildRows();
    // Looks for the Xcode project on a worker; the rows follow its answer.
    void checkProject();
    void showProject();
    void updateBanner();
    void syncLog();
    void placeTeamHint();
    void restyle();
    void pickProjectFolder();
    void openInXcode();
    QString emptyDescription() const;

    ThemeStore &m_theme;
    DevicesModel *m_model;
    QPushButton *m_refresh;
    SymbolLabel *m_projectSymbol;
    ElidedLabel *m_projectName;
    QLabel *m_projectMissing;
    QPushButton *m_chooseProject;
    QLabel *m_teamLabel;
    QLineEdit *m_team;
    QLabel *m_teamHint;
    QBoxLayout *m_teamRow = nullptr;
    QBoxLayout *m_teamColumn = nullptr;
    QFrame *m_headerDivider;
    NoDevicesPanel *m_noDevices;
    QScrollArea *m_list;
    QVBoxLayout *m_rowsLayout = nullptr;
    SigningBanner *m_banner;
    QWidget *m_logArea = nullptr;
    QFrame *m_logDivider = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QString m_shownLog;
    std::optional<XcodeContainer> m_container;
    bool m_projectChecked = false;
};
