#pragma once

#include "secrets/SecretStore.h"

#include <QObject>
#include <QString>

#include <optional>

class SettingsStore;

// The state of the Git / GitHub section: the token being typed, whether it
// is shown in the clear, and what the last Save or Remove answered. The
// commit name and e-mail are plain settings the view binds to directly; the
// token reaches the secret store only through save() and remove(). The token
// never reaches a log line from here.
class GitTokenSectionModel : public QObject
{
    Q_OBJECT

public:
    static constexpr auto FineGrainedPrefix = "github_pat_";
    static constexpr auto ClassicPrefix = "ghp_";
    // Several model providers' API keys begin so: pasted here by mistake.
    static constexpr auto ProviderKeyPrefix = "sk-";
    static constexpr int SummaryPrefixLength = 10;

    // The Save button's confirmation.
    enum class Confirmation { none, keychain, file };

    explicit GitTokenSectionModel(SettingsStore &settings, QObject *parent = nullptr);

    QString tokenDraft() const { return m_tokenDraft; }
    void setTokenDraft(const QString &draft);
    bool showToken() const { return m_showToken; }
    void setShowToken(bool show);
    Confirmation confirmation() const { return m_confirmation; }
    // The line shown when the secret store could not do what was asked; empty otherwise.
    QString failure() const { return m_failure; }

    // Sets the field to the stored token (empty when none), as each time the
    // section is shown.
    void reloadDraft();
    // Stores the field's text (a blank field removes the token) on a worker.
    // When it has answered, the confirmation follows where the store put it and takes itself back after
    // SettingsPageActions::GitTokenConfirmationMs; a write that went nowhere
    // shows only the failure line.
    void save();
    // Clears the field and deletes the stored token on a worker; the
    // confirmation is left alone, a failure shows when the answer comes.
    void remove();

    // The stored token as the keychain last answered (SettingsStore::keys(),
    // read again after each save or removal); empty when none or before the answer.
    QString storedToken() const { return m_storedToken; }

    // "fine-grained", "classic", "NOT a GitHub token" or "unknown type".
    static QString tokenKind(const QString &token);
    // "none" for no token; else its first ten characters, "… · ", its length,
    // " chars · " and its kind, then " · " and the storage label once known.
    static QString summary(const QString &token, const std::optional<QString> &storageLabel);

signals:
    void changed();

private:
    void showSaved(SecretWrite where, bool removal);
    void setConfirmation(Confirmation confirmation);
    void setFailure(const QString &failure);

    SettingsStore &m_settings;
    QString m_tokenDraft;
    bool m_showToken = false;
    Confirmation m_confirmation = Confirmation::none;
    QString m_failure;
    QString m_storedToken;
    // reloadDraft() came before the keychain's answer: the answer fills the field.
    bool m_draftWaitsForToken = false;
};
