#pragma once

#include <QWidget>

class EdgeModelCard;
class EdgeSettingsModel;
class HuggingFaceClient;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SettingsForm;
class SettingsGroup;

// The "Download Models" page: a card per catalog model, the installed model
// files with a remove button each, and a custom download link. Each time it
// is shown it fetches the remote preset list and then recounts the installed
// models. Everything runs through the shared downloader and client.
class EdgeDownloadView : public QWidget
{
    Q_OBJECT

public:
    EdgeDownloadView(EdgeSettingsModel &model, HuggingFaceClient &client, QWidget *parent = nullptr);

    QList<EdgeModelCard *> cards() const;
    EdgeModelCard *card(const QString &id) const;
    QLineEdit *customURLField() const { return m_customField; }
    QPushButton *customURLButton() const { return m_customButton; }
    QToolButton *customURLToggle() const { return m_customToggle; }
    QLabel *customURLError() const { return m_customError; }
    QLabel *installedCount() const { return m_installedCount; }
    // Whether the remote list fetched on the last show has come back.
    bool isRefreshed() const { return m_refreshed; }
    // Whether the cards are about to be drawn anew (after a theme change).
    bool isRebuildQueued() const { return m_rebuildQueued; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildCards(QVBoxLayout *column);
    void buildCustomURL(QVBoxLayout *column);
    void showInstalled();
    void showCustomURL();
    void refresh();

    EdgeSettingsModel &m_model;
    HuggingFaceClient &m_client;
    QVBoxLayout *m_page;
    SettingsForm *m_form = nullptr;
    QWidget *m_cardsBox = nullptr;
    SettingsGroup *m_installed = nullptr;
    QLabel *m_installedCount = nullptr;
    QToolButton *m_customToggle = nullptr;
    QWidget *m_customBody = nullptr;
    QLineEdit *m_customField = nullptr;
    QLabel *m_customError = nullptr;
    QPushButton *m_customButton = nullptr;
    bool m_refreshed = false;
    bool m_rebuildQueued = false;
};
