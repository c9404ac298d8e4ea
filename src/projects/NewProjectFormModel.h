#pragma once

#include "config/SettingsTable.h"
#include "runtime/ProjectFormRequest.h"

#include <QObject>
#include <QString>

#include <functional>

// The agent's question for a new app's identity, answered in a form: the
// product name, organisation, platform and signing team, with the bundle
// identifier derived from them or typed by hand. Create and Cancel write the
// answer file for the agent and then close the request. Window thread only.
class NewProjectFormModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString orgId READ orgId WRITE setOrgId NOTIFY orgIdChanged)
    Q_PROPERTY(QString team READ team WRITE setTeam NOTIFY teamChanged)
    Q_PROPERTY(bool overrideBundle READ overrideBundle WRITE setOverrideBundle NOTIFY overrideBundleChanged)
    Q_PROPERTY(QString manualBundle READ manualBundle WRITE setManualBundle NOTIFY manualBundleChanged)
    Q_PROPERTY(QString platform READ platform WRITE setPlatform NOTIFY platformChanged)
    Q_PROPERTY(bool detectingTeam READ detectingTeam NOTIFY detectingTeamChanged)

public:
    static constexpr auto SavedTeamKey = SettingsTable::iosTeamID.key();
    static constexpr auto DefaultOrgId = "com.yourname";
    static constexpr auto FallbackOrgId = "com.example";
    static constexpr auto FallbackProductName = "App";
    static constexpr auto IOS = "ios";
    static constexpr auto Multiplatform = "multiplatform";
    static constexpr auto NotDelivered = "⚠️ The new-project answer could not be written for the agent, so it was "
                                         "not delivered.";

    struct Links
    {
        // Clears the conversation's pending request, which closes the sheet.
        std::function<void()> close;
        // Puts an error line into the conversation.
        std::function<void(const QString &)> reportError;
        // The signing team of this machine; run on a worker.
        std::function<std::optional<QString>()> detectTeam;
    };

    NewProjectFormModel(ProjectFormRequest request, Links links, QObject *parent = nullptr);

    ProjectFormRequest request() const { return m_request; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString orgId() const { return m_orgId; }
    void setOrgId(const QString &orgId);
    QString team() const { return m_team; }
    void setTeam(const QString &team);
    bool overrideBundle() const { return m_overrideBundle; }
    void setOverrideBundle(bool on);
    QString manualBundle() const { return m_manualBundle; }
    void setManualBundle(const QString &bundle);
    QString platform() const { return m_platform; }
    void setPlatform(const QString &platform);
    bool detectingTeam() const { return m_detectingTeam; }

    // The standard default "ios.teamID"; empty when absent.
    static QString savedTeam();

    // The letters, marks and digits of the text, of any script, in order.
    static QString alphanumericOnly(const QString &text);
    // The typed identifier while Edit is on; else the organisation (or
    // "com.example" when empty), ".", and the name's letters and digits (or
    // "App").
    QString bundleID() const;
    bool canCreate() const { return !alphanumericOnly(m_name).isEmpty(); }

    // Fills an empty team field: the saved team, else the team of this
    // machine's signing identity, looked up on a worker.
    void prefillTeam();
    // Stores a non-empty team, answers with the identity and closes.
    void create();
    // Answers "cancelled" and closes; nothing is stored.
    void cancel();

    QJsonObject createAnswer() const;
    QJsonObject cancelAnswer() const;

signals:
    void nameChanged();
    void orgIdChanged();
    void teamChanged();
    void overrideBundleChanged();
    void manualBundleChanged();
    void platformChanged();
    void detectingTeamChanged();
    // The derived identifier or whether Create is possible may have changed.
    void identityChanged();
    void answered();

private:
    void answer(const QJsonObject &object);

    ProjectFormRequest m_request;
    Links m_links;
    QString m_name;
    QString m_orgId = QString::fromLatin1(DefaultOrgId);
    QString m_team;
    bool m_overrideBundle = false;
    QString m_manualBundle;
    QString m_platform = QString::fromLatin1(IOS);
    bool m_detectingTeam = false;
    bool m_answered = false;
};
