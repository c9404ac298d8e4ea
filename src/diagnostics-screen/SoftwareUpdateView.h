#pragma once

#include "diagnostics/SoftwareUpdateModel.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class ThemeStore;

// The Software Update page: the desktop app and the companion, each with its
// version, a status badge and, while a newer version is published, a
// download button; then "Check for Updates". A check starts when the page
// first shows and ends with the page.
class SoftwareUpdateView : public QWidget
{
    Q_OBJECT

public:
    SoftwareUpdateView(ThemeStore &theme, SoftwareUpdateModel::Endpoints endpoints,
                       SoftwareUpdateModel::CompanionPing ping, QWidget *parent = nullptr);

    SoftwareUpdateModel &model() { return *m_model; }
    // The door for download links; the default is QDesktopServices.
    void setOpenURL(std::function<bool(const QUrl &)> open) { m_openURL = std::move(open); }

    // One product row's parts, for tests.
    struct Row
    {
        QLabel *icon = nullptr;
        QLabel *title = nullptr;
        QLabel *subtitle = nullptr;
        QWidget *badge = nullptr;
        QLabel *badgeIcon = nullptr;
        QLabel *badgeText = nullptr;
        QProgressBar *badgeSpinner = nullptr;
        QPushButton *download = nullptr;
    };
    const Row &appRow() const { return m_app; }
    const Row &companionRow() const { return m_companion; }
    QPushButton *checkButton() const { return m_checkButton; }
    QProgressBar *checkSpinner() const { return m_checkSpinner; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *productRow(Row &row, const QString &title);
    QPushButton *downloadButton(std::function<std::optional<QUrl>()> link);
    void render();
    void renderBadge(const Row &row, const SoftwareUpdateModel::Status &status);

    ThemeStore &m_theme;
    SoftwareUpdateModel *m_model;
    std::function<bool(const QUrl &)> m_openURL;
    Row m_app;
    Row m_companion;
    QPushButton *m_checkButton = nullptr;
    QProgressBar *m_checkSpinner = nullptr;
    bool m_checkedOnShow = false;
};
