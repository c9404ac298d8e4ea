/*
 * Carries a new project from template choice to created folder. startLoading requests the template
 * groups and applyCatalog stores them; the setters change the fields, and values such as the run
 * line are computed from those fields on each read. create packs the fields into JSON, wraps that
 * in a Python script and hands it to runCreation, whose printed answer is parsed and ends in
 * applyOutcome. m_loading and m_creating keep a second request of the same kind from starting
 * while one runs. Both coroutines hold the model through a QPointer, because it can be destroyed
 * while they wait.
 */
#include "projects/NewProjectWizardModel.h"

#include "core/AssignIfChanged.h"
#include "core/TextBlanks.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "projects/ProjectNaming.h"
#include "runtime/PythonBridge.h"
#include "runtime/PythonLiteral.h"

#include <QFileInfo>
#include <QJsonDocument>

// setApplePlatform and setMinimumDeployment ignore values outside these two lists. The members
// start as "iOS" and "16.0", so both must stay listed, or a new model would hold a value its own
// setter refuses.
const QStringList NewProjectWizardModel::ApplePlatforms{QStringLiteral("iOS"), QStringLiteral("iOS + iPadOS"),
                                                        QStringLiteral("macOS"), QStringLiteral("Multiplatform")};
const QStringList NewProjectWizardModel::Deployments{QStringLiteral("15.0"), QStringLiteral("16.0"),
                                                     QStringLiteral("17.0"), QStringLiteral("18.0")};

namespace {

QString rootFolderName()
{
    return QFileInfo(currentProjectRootPath()).fileName();
}

} // namespace

NewProjectWizardModel::NewProjectWizardModel(std::optional<QString> preselectTemplateID, CreatedAction onCreated,
                                             ProjectStore &project, PythonBridge &bridge, QObject *parent)
    : QObject(parent)
    , m_project(project)
    , m_bridge(bridge)
    , m_onCreated(std::move(onCreated))
    , m_preselectTemplateID(std::move(preselectTemplateID))
{
    // canCreate asks the store for isExternal on every call, so the store's changes are passed on
    // to tell listeners to read it again.
    connect(&m_project, &ProjectStore::isExternalChanged, this, &NewProjectWizardModel::projectChanged);
    connect(&m_project, &ProjectStore::urlChanged, this, &NewProjectWizardModel::projectChanged);
}

// MARK: Fields

void NewProjectWizardModel::select(const ProjectTemplate &entry)
{
    if (assignIfChanged(m_selected, entry))
        emit selectedChanged();
}

// Common path of the string setters. An equal value returns before the signal, so a listener that
// writes the same text back does not start another round.
void NewProjectWizardModel::setField(QString &field, const QString &value)
{
    if (field == value)
        return;
    field = value;
    emit fieldsChanged();
}

// The text is kept as typed, surrounding spaces included; canCreate, runLine and creationArguments
// trim it when they read it.
void NewProjectWizardModel::setName(const QString &name)
{
    setField(m_name, name);
}

void NewProjectWizardModel::setSummary(const QString &summary)
{
    setField(m_summary, summary);
}

void NewProjectWizardModel::setBundleID(const QString &bundleID)
{
    setField(m_bundleID, bundleID);
}

void NewProjectWizardModel::setOrganizationID(const QString &organizationID)
{
    setField(m_organizationID, organizationID);
}

void NewProjectWizardModel::setApplePlatform(const QString &platform)
{
    if (ApplePlatforms.contains(platform))
        setField(m_applePlatform, platform);
}

void NewProjectWizardModel::setMinimumDeployment(const QString &deployment)
{
    if (Deployments.contains(deployment))
        setField(m_minimumDeployment, deployment);
}

void NewProjectWizardModel::setIncludeTests(bool include)
{
    if (assignIfChanged(m_includeTests, include))
        emit fieldsChanged();
}

void NewProjectWizardModel::setCreating(bool creating)
{
    if (assignIfChanged(m_creating, creating))
        emit creatingChanged();
}

void NewProjectWizardModel::setFailure(const std::optional<QString> &failure)
{
    if (assignIfChanged(m_failure, failure))
        emit failureChanged();
}

// MARK: Derived values

bool NewProjectWizardModel::isAppleTemplate() const
{
    return m_selected && m_selected->needs == QLatin1String(AppleNeeds);
}

bool NewProjectWizardModel::isAndroidTemplate() const
{
    return m_selected && m_selected->needs == QLatin1String(AndroidNeeds);
}

bool NewProjectWizardModel::canCreate() const
{
    // The four conditions change under different signals: fieldsChanged, selectedChanged,
    // creatingChanged and projectChanged. A view that shows this value has to refresh on all of
    // them.
    return !TextBlanks::trimmed(m_name).isEmpty() && m_selected && !m_creating && m_project.isExternal();
}

QString NewProjectWizardModel::slug(const QString &text)
{
    return ProjectNaming::slug(text);
}

// Only the name is slugged and lowercased; the organization is just trimmed. "My App!" with
// "com.example" gives "com.example.my-app". If either part is empty the other stands alone, so no
// stray dot appears at the start or end.
QString NewProjectWizardModel::derivedBundleID(const QString &name, const QString &organizationID)
{
    const QString nameSlug = slug(TextBlanks::trimmed(name));
    const QString org = TextBlanks::trimmed(organizationID);
    if (nameSlug.isEmpty())
        return org;
    if (org.isEmpty())
        return nameSlug.toLower();
    return org + QLatin1Char('.') + nameSlug.toLower();
}

QString NewProjectWizardModel::locationPreview() const
{
    return locationPreview(m_name, rootFolderName());
}

// The root folder is compared without regard to case, both with the slug and with the typed name.
// With root "My-App", the name "my app" has the slug "my-app" and counts as the project already
// open. With root "Work", the name "My App" gives "Work/my-app/".
QString NewProjectWizardModel::locationPreview(const QString &name, const QString &rootFolderName)
{
    const QString typed = TextBlanks::trimmed(name);
    const QString nameSlug = slug(typed.toLower());
    const QString folder = rootFolderName.toLower();
    if (folder == nameSlug || folder == typed.toLower())
        return rootFolderName + QLatin1String(AlreadyThisProject);
    return rootFolderName + QLatin1Char('/') + nameSlug + QLatin1Char('/');
}

QString NewProjectWizardModel::runLine() const
{
    return m_selected ? runLine(m_selected->run, m_name) : QString();
}

QString NewProjectWizardModel::runLine(const QString &run, const QString &name)
{
    QString filled = TextBlanks::trimmed(name);
    if (filled.isEmpty())
        filled = QString::fromLatin1(YourProject);
    QString line = run;
    line.replace(QLatin1String("__NAME__"), filled);
    line.replace(QLatin1String("__PKG__"), filled);
    return line;
}

// MARK: Catalogue

void NewProjectWizardModel::startLoading()
{
    // An empty list counts as not loaded, so calling this again after a failed request sends a new
    // one.
    if (!m_groups.isEmpty() || m_loading)
        return;
    loadCatalog();
}

QCoro::Task<> NewProjectWizardModel::loadCatalog()
{
    // A QCoro task runs at once up to its first suspension, so the flag is set before startLoading
    // returns.
    m_loading = true;
    // Must be taken before the wait: after co_await no member may be touched until this pointer
    // has been checked.
    QPointer<NewProjectWizardModel> self(this);
    QCoro::Task<QString> call = runPythonAsync(m_bridge, QString::fromLatin1(CatalogScript));
    const QString printed = co_await call;
    if (!self)
        co_return; // the wizard went while the runtime answered
    m_loading = false;
    applyCatalog(TemplateGroup::parseCatalog(printed));
}

void NewProjectWizardModel::applyCatalog(const std::optional<QList<TemplateGroup>> &groups)
{
    // A failed request leaves the groups already held in place.
    if (groups)
        m_groups = *groups;
    else
        m_loadFailed = true;
    emit catalogChanged();
    // The preselection comes after catalogChanged, so listeners have the groups before
    // selectedChanged names one of them. It gives way to a selection that already exists, and an
    // ID found in no group selects nothing.
    if (!m_preselectTemplateID || m_selected)
        return;
    for (const TemplateGroup &group : std::as_const(m_groups)) {
        for (const ProjectTemplate &entry : group.items) {
            if (entry.id == *m_preselectTemplateID) {
                select(entry);
                return;
            }
        }
    }
}

// MARK: Creation

QJsonObject NewProjectWizardModel::creationArguments(const QString &root) const
{
    // Stays empty for other templates; the script's "or None" then passes None instead of an empty
    // object. An empty bundle ID or summary is treated the same way.
    QJsonObject options;
    if (isAppleTemplate()) {
        options = {{QStringLiteral("platform"), m_applePlatform},
                   {QStringLiteral("organization_id"), TextBlanks::trimmed(m_organizationID)},
                   {QStringLiteral("minimum_deployment"), m_minimumDeployment},
                   {QStringLiteral("interface"), QString::fromLatin1(AppleInterface)},
                   {QStringLiteral("language"), QString::fromLatin1(AppleLanguage)},
                   {QStringLiteral("include_tests"), m_includeTests}};
    }
    return {{QStringLiteral("root"), root},
            {QStringLiteral("template"), m_selected ? m_selected->id : QString()},
            {QStringLiteral("name"), TextBlanks::trimmed(m_name)},
            {QStringLiteral("bundle_id"), isAppleTemplate() ? derivedBundleID() : TextBlanks::trimmed(m_bundleID)},
            {QStringLiteral("summary"), TextBlanks::trimmed(m_summary)},
            {QStringLiteral("options"), options}};
}

// The arguments travel as base64, so quotes and line breaks in the user's text never meet Python's
// own syntax. The print stands outside the try block, so a Python exception also yields an outcome
// line, with ok false and the exception as message. json.dumps escapes line breaks, which keeps
// the outcome on the single line that ProjectCreationOutcome::parse looks for, and str(... or "")
// keeps "dir" a string, as that parser requires.
QString NewProjectWizardModel::creationScript(const QByteArray &argumentsJson)
{
    return QStringList{
        QStringLiteral("import base64, json"),
        QStringLiteral("try:"),
        QStringLiteral("    _np_args = json.loads(base64.b64decode(%1).decode(\"utf-8\"))")
            .arg(PythonLiteral::base64(argumentsJson)),
        QStringLiteral("    import agent"),
        QStringLiteral("    _np_tools = agent.Tools(_np_args[\"root\"])"),
        QStringLiteral("    _np_result = _np_tools.new_project(_np_args[\"template\"], _np_args[\"name\"],"),
        QStringLiteral("        bundle_id=_np_args.get(\"bundle_id\") or None,"),
        QStringLiteral("        summary=_np_args.get(\"summary\") or None,"),
        QStringLiteral("        options=_np_args.get(\"options\") or None)"),
        QStringLiteral("    _np_message = str(_np_result)"),
        QStringLiteral("    _np_ok = not _np_message.startswith(\"ERROR\")"),
        QStringLiteral("    _np_dir = str(_np_tools.project_path(_np_args[\"name\"]) or \"\") if _np_ok else \"\""),
        QStringLiteral("except Exception as _np_error:"),
        QStringLiteral("    _np_ok, _np_dir = False, \"\""),
        QStringLiteral("    _np_message = \"%s: %s\" % (type(_np_error).__name__, _np_error)"),
        QStringLiteral("print(\"%1\" + json.dumps({\"ok\": _np_ok, \"message\": _np_message, \"dir\": _np_dir}))")
            .arg(QString::fromLatin1(ProjectCreationOutcome::Marker)),
    }
        .join(QLatin1Char('\n'));
}

void NewProjectWizardModel::create()
{
    if (!m_selected || m_creating)
        return;
    // Set before the request starts, so a second create returns at the check above; clearing the
    // failure removes the message of the previous attempt.
    setCreating(true);
    setFailure(std::nullopt);
    const QJsonDocument arguments(creationArguments(currentProjectRootPath()));
    const QByteArray json = arguments.toJson(QJsonDocument::Compact);
    if (json.isEmpty()) {
        setCreating(false);
        setFailure(QString::fromLatin1(EncodeFailed));
        return;
    }
    runCreation(this, &m_bridge, creationScript(json), m_onCreated);
}

// Static, with everything it needs passed by value, because the coroutine frame can outlive the
// model. Reading m_bridge or m_onCreated after the wait would need a living model; the copied
// callback does not.
QCoro::Task<> NewProjectWizardModel::runCreation(QPointer<NewProjectWizardModel> self, PythonBridge *bridge,
                                                 QString script, CreatedAction onCreated)
{
    QCoro::Task<QString> call = runPythonAsync(*bridge, std::move(script));
    const QString printed = co_await call;
    const std::optional<ProjectCreationOutcome> outcome = ProjectCreationOutcome::parse(printed);
    if (self) {
        self->applyOutcome(outcome, printed);
        co_return;
    }
    // The wizard was closed meanwhile; the new project still becomes current.
    if (outcome && outcome->ok && onCreated)
        onCreated(outcome->dir);
}

void NewProjectWizardModel::applyOutcome(const std::optional<ProjectCreationOutcome> &outcome,
                                         const QString &printed)
{
    // Cleared on success and failure alike, before the callback or finished runs, so both find the
    // model idle.
    setCreating(false);
    if (outcome && outcome->ok) {
        if (m_onCreated)
            m_onCreated(outcome->dir);
        emit finished();
        return;
    }
    if (outcome) {
        setFailure(outcome->message);
        return;
    }
    // Without a readable outcome line, whatever Python printed is the best explanation there is;
    // the fixed text is used only when that is blank.
    const QString text = printed.trimmed();
    setFailure(text.isEmpty() ? QString::fromLatin1(NotCreated) : text);
}
