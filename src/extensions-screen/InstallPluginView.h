#pragma once

#include "extensions/InstallPluginModel.h"

#include <QDialog>
#include <QHash>

class PluginItemRow;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class SettingsFormSection;
class SettingsSwitch;
class SheetChrome;
class ThemeStore;

// The "Install from GitHub" sheet: a reference field, the preview of what the
// repository holds with a checkbox per item and its warnings, one consent
// switch, and the summary after the install. It shows exactly one of the
// input, fetching, preview and summary screens. Closing it drops its state;
// work still running then ends without effect.
class InstallPluginView : public QDialog
{
    Q_OBJECT

public:
    static constexpr int SheetWidth = 560;
    static constexpr int SheetHeight = 540;
    static constexpr auto Title = "Install from GitHub";
    static constexpr auto ConsentText
        = "This adds THIRD-PARTY TEXT directly into what the agent reads and acts on. It was NOT reviewed by us. A "
          "malicious or careless file here could instruct the agent to do something you didn't ask for — including "
          "editing or deleting files, since Skills/Agents/Hooks run with the same tool permissions as your own "
          "messages. Only install from sources you trust, and read what you're selecting below.";

    InstallPluginView(std::optional<RepoRef> prefill, InstallPluginModel::Stores stores, ThemeStore &theme,
                      QWidget *parent = nullptr);

    InstallPluginModel &model() { return m_model; }
    QLineEdit *repoField() const { return m_repoField; }
    QPushButton *fetchButton() const { return m_fetch; }
    QPushButton *closeButton() const { return m_close; }
    QLabel *errorLabel() const { return m_error; }
    // Parts of the current preview screen; null while none is shown.
    QPushButton *installButton() const { return m_installButton; }
    QPushButton *startOverButton() const { return m_startOver; }
    SettingsSwitch *consentSwitch() const { return m_consent; }
    QList<PluginItemRow *> itemRows() const;
    QLabel *summaryLabel() const { return m_summary; }
    QWidget *currentScreen() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildInput();
    QWidget *buildFetching();
    QWidget *buildSummary();
    QWidget *buildPreview(const PluginPreview &preview);
    void addKindSection(QWidget *page, const QList<PluginItem> &items, PluginItemKind kind, const QString &title);
    void sync();

    InstallPluginModel m_model;
    ThemeStore &m_theme;
    SheetChrome *m_chrome;
    QStackedWidget *m_screens;
    QWidget *m_input;
    QWidget *m_fetching;
    QWidget *m_summaryScreen;
    QWidget *m_previewScreen = nullptr;
    QLineEdit *m_repoField;
    QPushButton *m_fetch;
    SettingsFormSection *m_errorSection;
    QLabel *m_error;
    QLabel *m_summary;
    QPushButton *m_close;
    // The preview on screen, and its parts.
    std::optional<PluginPreview> m_shownPreview;
    QPushButton *m_installButton = nullptr;
    QPushButton *m_startOver = nullptr;
    SettingsSwitch *m_consent = nullptr;
    QLabel *m_progress = nullptr;
    QHash<QString, PluginItemRow *> m_rows;
};
