#pragma once

#include "projects/ProjectCreationOutcome.h"
#include "projects/ProjectTemplate.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>

class ProjectStore;
class PythonBridge;

// The new-project wizard's state: the runtime's template catalogue, the
// project's name and details, and the creation request, whose answer names
// the folder the runtime made. Both requests run through the Python bridge on
// a worker; every change of state happens on the window's thread.
class NewProjectWizardModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY catalogChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)

public:
    using CreatedAction = std::function<void(const QString &folder)>;

    static constexpr auto CatalogScript = "import json, project_templates as _t; print(json.dumps(_t.catalog()))";
    static constexpr auto EncodeFailed = "Couldn't encode the project details.";
    static constexpr auto NotCreated = "The project could not be created.";
    static constexpr auto AppleNeeds = "xcode";
    static constexpr auto AndroidNeeds = "android";
    static constexpr auto AppleLanguage = "Swift";
    static constexpr auto AppleInterface = "SwiftUI";
    static constexpr auto AlreadyThisProject = "/  (already this project)";
    static constexpr auto YourProject = "your project";
    static const QStringList ApplePlatforms;
    static const QStringList Deployments;

    NewProjectWizardModel(std::optional<QString> preselectTemplateID, CreatedAction onCreated, ProjectStore &project,
                          PythonBridge &bridge, QObject *parent = nullptr);

    ProjectStore &project() const { return m_project; }
    QList<TemplateGroup> groups() const { return m_groups; }
    bool loadFailed() const { return m_loadFailed; }
    std::optional<ProjectTemplate> selected() const { return m_selected; }
    void select(const ProjectTemplate &entry);
    bool creating() const { return m_creating; }
    std::optional<QString> failure() const { return m_failure; }
    std::optional<QString> preselectTemplateID() const { return m_preselectTemplateID; }

    // What the user types; each change signals fieldsChanged.
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString summary() const { return m_summary; }
    void setSummary(const QString &summary);
    QString bundleID() const { return m_bundleID; }
    void setBundleID(const QString &bundleID);
    QString organizationID() const { return m_organizationID; }
    void setOrganizationID(const QString &organizationID);
    QString applePlatform() const { return m_applePlatform; }
    void setApplePlatform(const QString &platform);
    QString minimumDeployment() const { return m_minimumDeployment; }
    void setMinimumDeployment(const QString &deployment);
    bool includeTests() const { return m_includeTests; }
    void setIncludeTests(bool include);

    bool isAppleTemplate() const;
    bool isAndroidTemplate() const;
    QString derivedBundleID() const { return derivedBundleID(m_name, m_organizationID); }
    bool canCreate() const;
    // The folder the project will be made in, for a non-blank name.
    QString locationPreview() const;
    // The selected template's run line with the name filled in.
    QString runLine() const;

    // Letters, marks and digits kept, every run of anything else one "-",
    // none at either end; case unchanged.
    static QString slug(const QString &text);
    static QString derivedBundleID(const QString &name, const QString &organizationID);
    static QString locationPreview(const QString &name, const QString &rootFolderName);
    static QString runLine(const QString &run, const QString &name);

    // Starts the catalogue request unless a catalogue is there or on its way.
    void startLoading();
    void applyCatalog(const std::optional<QList<TemplateGroup>> &groups);

    // The argument object of a creation for the given project root.
    QJsonObject creationArguments(const QString &root) const;
    // The Python code that creates the project from the JSON arguments and
    // prints the outcome line.
    static QString creationScript(const QByteArray &argumentsJson);
    // Starts the creation; a creation that ends after this model is gone
    // still calls onCreated on success.
    void create();
    void applyOutcome(const std::optional<ProjectCreationOutcome> &outcome, const QString &printed);

signals:
    void catalogChanged();
    void selectedChanged();
    void fieldsChanged();
    void creatingChanged();
    void failureChanged();
    // The project's folder or whether the user chose it changed.
    void projectChanged();
    // A project was created: the wizard goes.
    void finished();

private:
    QCoro::Task<> loadCatalog();
    static QCoro::Task<> runCreation(QPointer<NewProjectWizardModel> self, PythonBridge *bridge, QString script,
                                     CreatedAction onCreated);
    void setCreating(bool creating);
    void setFailure(const std::optional<QString> &failure);
    void setField(QString &field, const QString &value);

    ProjectStore &m_project;
    PythonBridge &m_bridge;
    CreatedAction m_onCreated;
    std::optional<QString> m_preselectTemplateID;
    QList<TemplateGroup> m_groups;
    bool m_loadFailed = false;
    bool m_loading = false;
    QString m_name;
    QString m_summary;
    QString m_bundleID;
    std::optional<ProjectTemplate> m_selected;
    bool m_creating = false;
    QString m_organizationID = QStringLiteral("com.example");
    QString m_applePlatform = QStringLiteral("iOS");
    QString m_minimumDeployment = QStringLiteral("16.0");
    bool m_includeTests = true;
    std::optional<QString> m_failure;
};
