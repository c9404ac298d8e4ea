#pragma once

#include "ondevice/EdgeModelPreset.h"

#include <QFrame>

#include <optional>

class EdgeModelDownloader;
class HuggingFaceClient;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// One downloadable model on the download page: badge, linked title, blurb,
// facts, warnings, the live Hugging Face details and the action that fits
// the download's state (Download, a moving percentage with Cancel, Resume or
// Discard, or Installed). It follows the downloader and the client as they change.
class EdgeModelCard : public QFrame
{
    Q_OBJECT

public:
    EdgeModelCard(const EdgeModelPreset &preset, EdgeModelDownloader &downloader, HuggingFaceClient &client,
                  QWidget *parent = nullptr);

    const EdgeModelPreset &preset() const { return m_preset; }
    std::optional<QString> repoID() const { return m_repo; }
    // The page to open from the title: the learn-more link, else the model's
    // Hugging Face page; none for a model on another host.
    std::optional<QUrl> titleLink() const;

    enum class Action { download, downloading, paused, installed };
    Action action() const;

    QPushButton *downloadButton() const { return m_download; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *resumeButton() const { return m_resume; }
    QPushButton *discardButton() const { return m_discard; }
    QLabel *percentLabel() const { return m_percent; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QVBoxLayout *column);
    void buildActions(QVBoxLayout *column);
    void showDetails();
    void showAction();

    EdgeModelPreset m_preset;
    EdgeModelDownloader &m_downloader;
    HuggingFaceClient &m_client;
    std::optional<QString> m_repo;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_details = nullptr;
    QWidget *m_installed = nullptr;
    QWidget *m_downloading = nullptr;
    QWidget *m_paused = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_percent = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_resume = nullptr;
    QPushButton *m_discard = nullptr;
};
