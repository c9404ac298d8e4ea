#pragma once

#include <QWidget>

class EdgeDownloadView;
class EdgeModelDownloader;
class EdgeSettingsModel;
class HuggingFaceClient;
class QComboBox;
class QProgressBar;
class QLabel;
class QVBoxLayout;
class SettingsForm;
class SettingsGroup;
struct SettingsPageContext;
class SettingsRow;
class SettingsStore;
class SettingsSwitch;
class ThemeStore;

// The "On-Device Models" settings page: what this computer offers (memory,
// processor, disk), the two on-device features, the autocomplete model
// (while a model is installed) and the way to the download page. It only
// writes settings; the model host reads them at its next start.
class EdgeSettingsView : public QWidget
{
    Q_OBJECT

public:
    EdgeSettingsView(SettingsStore &settings, ThemeStore &theme, EdgeModelDownloader &downloader,
                     HuggingFaceClient &client, QWidget *parent = nullptr);

    // The page as the settings window opens it: on the program's downloader
    // and a client of its own, pushing the download page from its row.
    static QWidget *page(SettingsPageContext &context, EdgeModelDownloader &downloader);

    EdgeSettingsModel &model() const { return *m_model; }
    // The download page, sharing this page's state; the caller shows it.
    EdgeDownloadView *makeDownloadPage() const;

    SettingsSwitch *autocompleteSwitch() const { return m_autocomplete; }
    SettingsSwitch *uiWebSwitch() const { return m_uiWeb; }
    QComboBox *autocompletePicker() const { return m_picker; }
    // The Autocomplete section; hidden while no model is installed.
    SettingsGroup *autocompleteSection() const { return m_autocompleteSection; }
    SettingsRow *downloadRow() const { return m_downloadRow; }
    QList<SettingsGroup *> sections() const;

signals:
    void downloadModelsRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildNotice(SettingsForm &form);
    void buildDevice(SettingsForm &form);
    void buildFeatures(SettingsForm &form);
    void buildAutocomplete(SettingsForm &form);
    void showAutocomplete();
    void showSettings();
    void styleDiskBar();

    SettingsStore &m_settings;
    ThemeStore &m_theme;
    EdgeModelDownloader &m_downloader;
    HuggingFaceClient &m_client;
    EdgeSettingsModel *m_model;
    SettingsForm *m_form = nullptr;
    SettingsSwitch *m_autocomplete = nullptr;
    SettingsSwitch *m_uiWeb = nullptr;
    QComboBox *m_picker = nullptr;
    SettingsGroup *m_autocompleteSection = nullptr;
    SettingsRow *m_downloadRow = nullptr;
    QProgressBar *m_diskBar = nullptr;
};
