#pragma once

#include "extensions/PluginItem.h"
#include "project/RepoRef.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class AgentRoleStore;
class HookStore;
class SettingsStore;
class SkillsStore;

// The state and actions of the install-from-GitHub sheet: the typed
// reference, the fetched preview with the user's ticks, the consent, and the
// summary of an install. The network work belongs to the reader's tasks;
// a fetch or install that ends after the model is gone does nothing.
// Window thread only.
class InstallPluginModel : public QObject
{
    Q_OBJECT

public:
    // The repository named in the field's placeholder and the bad-reference text.
    static constexpr auto ExampleRef = "anthropics/skills";
    static constexpr int ShownFileLimit = 60;

    struct Stores
    {
        SettingsStore &settings;
        SkillsStore &skills;
        AgentRoleStore &roles;
        HookStore &hooks;
    };

    enum class Screen { summary, preview, fetching, input };

    InstallPluginModel(std::optional<RepoRef> prefill, Stores stores, QObject *parent = nullptr);

    const std::optional<RepoRef> &prefill() const { return m_prefill; }
    QString repoText() const { return m_repoText; }
    void setRepoText(const QString &text);
    bool isLoading() const { return m_loading; }
    const std::optional<PluginPreview> &preview() const { return m_preview; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    bool consentGiven() const { return m_consent; }
    void setConsentGiven(bool given);
    const std::optional<QString> &installedSummary() const { return m_summary; }
    // Support files downloaded so far and in all, while an install fetches them.
    std::optional<std::pair<int, int>> supportFileProgress() const { return m_supportProgress; }

    Screen screen() const;
    bool canFetch() const;
    bool canInstall() const;
    QString webHost() const;

    void fetchFromField();
    void fetch(const RepoRef &ref);
    // The prefilled reference, once, when the sheet first shows.
    void fetchPrefillOnAppear();
    void toggle(const QString &path);
    void installSelected();
    void startOver();

    // "github.com/owner/repo @ 0123456".
    static QString headerLine(const QString &webHost, const PluginPreview &preview);
    // "+ 2 files, 1.2 kB (reference.md, scripts) → skills/PDF Tools/"; empty without support files.
    static QString supportFilesLine(const PluginItem &item);
    static QString overwriteLine(const PluginItem &item);
    // Counts the selected items by kind, not what the installer reports.
    static QString summary(const QList<PluginItem> &selected, const QStringList &notes, const QString &webHost,
                           const RepoRef &ref);
    static QString placeholderText();

signals:
    void changed();

private:
    void finishFetch(const QString &error, std::optional<PluginPreview> preview);
    void finishInstall(const QList<PluginItem> &selected, const QStringList &notes);
    void setSupportProgress(int done, int total);

    std::optional<RepoRef> m_prefill;
    Stores m_stores;
    QString m_repoText;
    bool m_loading = false;
    std::optional<PluginPreview> m_preview;
    std::optional<QString> m_errorText;
    bool m_consent = false;
    std::optional<QString> m_summary;
    std::optional<std::pair<int, int>> m_supportProgress;
    bool m_appeared = false;
};
