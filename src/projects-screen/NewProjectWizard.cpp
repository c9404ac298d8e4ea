/*
 * Builds a dialog for starting a project and keeps it in step with its model. User input goes to
 * the model's setters; the model's signals come back to two refreshers: showTemplates(), which
 * rebuilds the template list, and showState(), which updates everything else in place. Sections
 * are made once and then shown or hidden to suit the selected template, the folder, the name and
 * the last failure. Loading starts when the dialog is shown, and the model's finished signal
 * closes it as accepted.
 */
#include "projects-screen/NewProjectWizard.h"

#include "chrome/ClearLayout.h"
#include "chrome/FolderPicker.h"
#include "chrome/SettingsFormSection.h"
#include "chrome/SheetChrome.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "core/TextBlanks.h"
#include "project/ProjectRoot.h"
#include "project/ProjectStore.h"
#include "projects-screen/SheetText.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Every template row has the same object name, so this dynamic property carries the id that tells
// one from another.
constexpr auto TemplateIdProperty = "templateId";

// A labelled row: the title at the leading edge, the value at the trailing one.
QHBoxLayout *labelledRow(const QString &title, QWidget *value, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(title, parent));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}

QLabel *secondaryValue(const char *name, const QFont &font, QWidget *parent)
{
    QLabel *label = SheetText::label(QString(), font, parent, true);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The object name goes on the row, not on the text, and one colour serves both symbol and text.
// The text takes the stretch and wraps, so a long message grows downwards.
QWidget *symbolRow(const QString &symbol, const QString &text, const QColor &colour, const char *name,
                   QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SheetText::symbol(symbol, colour, 16, row));
    QLabel *label = SheetText::label(text, row->font(), row);
    SettingsFormSection::setTextColor(label, colour);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

NewProjectWizard::NewProjectWizard(std::optional<QString> preselectTemplateID,
                                   NewProjectWizardModel::CreatedAction onCreated, ProjectStore &project,
                                   ThemeStore &theme, PythonBridge &bridge, QWidget *parent)
    : QDialog(parent)
    , m_model(new NewProjectWizardModel(std::move(preselectTemplateID), std::move(onCreated), project, bridge, this))
    , m_theme(theme)
{
    setObjectName(QStringLiteral("newProjectWizard"));
    setWindowTitle(tr("New Project"));
    setFixedSize(Width, Height);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("wizardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *form = new QWidget(scroll);
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(18, 14, 18, 14);
    sections->setSpacing(14);
    sections->addWidget(makeProjectSection(form));
    sections->addWidget(makeLocationSection(form));
    sections->addWidget(makeAppleSection(form));
    // This container stays for the dialog's life while showTemplates() replaces its contents, so
    // the list keeps its place between the Apple section and the requirements.
    m_templates = new QWidget(form);
    m_templates->setObjectName(QStringLiteral("templateList"));
    m_templateLayout = new QVBoxLayout(m_templates);
    m_templateLayout->setContentsMargins(0, 0, 0, 0);
    m_templateLayout->setSpacing(8);
    sections->addWidget(m_templates);
    sections->addWidget(makeRequirementsSection(form));
    m_failureSection = new SettingsFormSection(QString(), form);
    m_failure = SheetText::label(QString(), SheetText::caption(), m_failureSection);
    m_failure->setObjectName(QStringLiteral("creationFailure"));
    m_failure->setWordWrap(true);
    m_failure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SettingsFormSection::setTextColor(m_failure, SheetText::red());
    m_failureSection->contentLayout()->addWidget(m_failure);
    sections->addWidget(m_failureSection);
    sections->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);
    column->addWidget(makeButtons(content));

    m_chrome = new SheetChrome(content, tr("New Project"), [this] { reject(); }, m_theme, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chrome);

    // Only a new catalogue or selection rebuilds the rows; typing in a field doesn't. Slots run in
    // the order they were connected, so for these two signals the rows are rebuilt before
    // showState() runs.
    connect(m_model, &NewProjectWizardModel::catalogChanged, this, &NewProjectWizard::showTemplates);
    connect(m_model, &NewProjectWizardModel::selectedChanged, this, &NewProjectWizard::showTemplates);
    for (auto change : {&NewProjectWizardModel::selectedChanged, &NewProjectWizardModel::fieldsChanged,
                        &NewProjectWizardModel::creatingChanged, &NewProjectWizardModel::failureChanged,
                        &NewProjectWizardModel::projectChanged, &NewProjectWizardModel::catalogChanged})
        connect(m_model, change, this, &NewProjectWizard::showState);
    connect(m_model, &NewProjectWizardModel::finished, this, &QDialog::accept);
    // Both use widgets made above, so they must come last; they fill the dialog before any signal
    // has arrived.
    showTemplates();
    showState();
}

QWidget *NewProjectWizard::makeProjectSection(QWidget *parent)
{
    auto *section = new SettingsFormSection(tr("Project"), parent);
    m_name = SheetText::field(tr("Name"), "projectName", section);
    m_summary = SheetText::field(tr("What is it? (optional)"), "projectSummary", section);
    m_applicationId = SheetText::field(tr("Application id (optional)"), "applicationId", section);
    for (QLineEdit *edit : {m_name, m_summary, m_applicationId})
        section->contentLayout()->addWidget(edit);
    // textEdited leaves out changes made by code, so showState() can write these fields without
    // the text coming back as an edit.
    connect(m_name, &QLineEdit::textEdited, m_model, &NewProjectWizardModel::setName);
    connect(m_summary, &QLineEdit::textEdited, m_model, &NewProjectWizardModel::setSummary);
    connect(m_applicationId, &QLineEdit::textEdited, m_model, &NewProjectWizardModel::setBundleID);
    return section;
}

// Lays out the folder row, the warning and the preview with no folder-dependent text; showFolder()
// fills in the icon, titles and button, and showState() the preview.
QWidget *NewProjectWizard::makeLocationSection(QWidget *parent)
{
    auto *section = new SettingsFormSection(tr("Location"), parent);
    auto *folderRow = new QHBoxLayout;
    m_folderIcon = new QLabel(section);
    m_folderIcon->setFixedSize(22, 22);
    folderRow->addWidget(m_folderIcon);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_folderTitle = SheetText::label(QString(), section->font(), section);
    m_folderTitle->setObjectName(QStringLiteral("folderTitle"));
    m_folderDetail = SheetText::label(QString(), SheetText::caption(), section, true);
    m_folderDetail->setObjectName(QStringLiteral("folderDetail"));
    lines->addWidget(m_folderTitle);
    lines->addWidget(m_folderDetail);
    folderRow->addLayout(lines);
    folderRow->addStretch(1);
    m_folderButton = new QPushButton(section);
    m_folderButton->setObjectName(QStringLiteral("folderButton"));
    m_folderButton->setAutoDefault(false);
    folderRow->addWidget(m_folderButton);
    section->contentLayout()->addLayout(folderRow);

    m_folderWarning = SheetText::label(QString::fromUtf8(InternalFolderWarning), SheetText::caption(), section);
    m_folderWarning->setObjectName(QStringLiteral("folderWarning"));
    m_folderWarning->setWordWrap(true);
    SettingsFormSection::setTextColor(m_folderWarning, SheetText::orange());
    section->contentLayout()->addWidget(m_folderWarning);

    // A layout can't be hidden, so the title and value get a wrapper widget that showState() shows
    // or hides as one.
    m_previewRow = new QWidget(section);
    auto *previewLayout = new QHBoxLayout(m_previewRow);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_preview = secondaryValue("locationPreview", SheetText::monospacedCallout(), m_previewRow);
    previewLayout->addLayout(labelledRow(tr("Creates"), m_preview, m_previewRow));
    section->contentLayout()->addWidget(m_previewRow);
    connect(m_folderButton, &QPushButton::clicked, this, &NewProjectWizard::chooseFolder);
    return section;
}

QWidget *NewProjectWizard::makeAppleSection(QWidget *parent)
{
    m_apple = new SettingsFormSection(tr("Apple project details"), parent);
    m_apple->setObjectName(QStringLiteral("appleSection"));
    QVBoxLayout *rows = m_apple->contentLayout();
    m_platform = new QComboBox(m_apple);
    m_platform->setObjectName(QStringLiteral("applePlatform"));
    m_platform->addItems(NewProjectWizardModel::ApplePlatforms);
    rows->addLayout(labelledRow(tr("Platform"), m_platform, m_apple));
    m_organization = SheetText::field(tr("Organization identifier"), "organizationIdentifier", m_apple);
    rows->addLayout(labelledRow(tr("Organization identifier"), m_organization, m_apple));
    m_derivedBundle = secondaryValue("derivedBundleIdentifier", SheetText::monospacedCallout(), m_apple);
    rows->addLayout(labelledRow(tr("Bundle identifier"), m_derivedBundle, m_apple));
    m_deployment = new QComboBox(m_apple);
    m_deployment->setObjectName(QStringLiteral("minimumDeployment"));
    m_deployment->addItems(NewProjectWizardModel::Deployments);
    rows->addLayout(labelledRow(tr("Minimum deployment"), m_deployment, m_apple));
    QLabel *interface = secondaryValue("appleInterface", font(), m_apple);
    interface->setText(QString::fromLatin1(NewProjectWizardModel::AppleInterface));
    rows->addLayout(labelledRow(tr("Interface"), interface, m_apple));
    QLabel *language = secondaryValue("appleLanguage", font(), m_apple);
    language->setText(QString::fromLatin1(NewProjectWizardModel::AppleLanguage));
    rows->addLayout(labelledRow(tr("Language"), language, m_apple));
    m_includeTests = new QCheckBox(tr("Include tests"), m_apple);
    m_includeTests->setObjectName(QStringLiteral("includeTests"));
    rows->addWidget(m_includeTests);

    // Connected after addItems(), because filling an empty combo box selects its first entry and
    // emits currentTextChanged. Connected earlier, that entry would go into the model before the
    // user chose anything and overwrite the model's own value.
    connect(m_platform, &QComboBox::currentTextChanged, m_model, &NewProjectWizardModel::setApplePlatform);
    connect(m_organization, &QLineEdit::textEdited, m_model, &NewProjectWizardModel::setOrganizationID);
    connect(m_deployment, &QComboBox::currentTextChanged, m_model, &NewProjectWizardModel::setMinimumDeployment);
    connect(m_includeTests, &QCheckBox::toggled, m_model, &NewProjectWizardModel::setIncludeTests);
    return m_apple;
}

// Only the run line changes with the template; the row above it is fixed text. showState() hides
// the whole section while no template is selected.
QWidget *NewProjectWizard::makeRequirementsSection(QWidget *parent)
{
    m_requirements = new SettingsFormSection(tr("Requirements"), parent);
    m_requirements->setObjectName(QStringLiteral("requirementsSection"));
    m_requirements->contentLayout()->addWidget(symbolRow(QStringLiteral("checkmark.circle"),
                                                         QString::fromLatin1(RunsHere), SheetText::green(),
                                                         "runsHere", m_requirements));
    m_runLine = SheetText::label(QString(), SheetText::caption(), m_requirements, true);
    m_runLine->setObjectName(QStringLiteral("runLine"));
    m_runLine->setWordWrap(true);
    m_runLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_requirements->contentLayout()->addWidget(m_runLine);
    return m_requirements;
}

QWidget *NewProjectWizard::makeButtons(QWidget *parent)
{
    const SheetText::ButtonRow row = SheetText::cancelCreateRow(parent);
    m_cancel = row.cancel;
    m_create = row.create;
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Asks the model again at the moment of the click, since the button's enabled state dates from
    // the last showState().
    connect(m_create, &QPushButton::clicked, m_model, [this] {
        if (m_model->canCreate())
            m_model->create();
    });
    return row.bar;
}

QWidget *NewProjectWizard::appleSection() const
{
    return m_apple;
}

// The rows in catalogue order, across all groups. The list is empty while loading or after a
// failed load, and the pointers hold only until showTemplates() runs again.
QList<QPushButton *> NewProjectWizard::templateRows() const
{
    return m_rows;
}

// Replaces the whole list with one of three views: a failure message, a loading row or the grouped
// templates. A click on a row can lead back here through select() and selectedChanged while that
// row's clicked signal is still being handled, so the old rows must not be deleted on the spot.
void NewProjectWizard::showTemplates()
{
    clearLayoutLater(m_templateLayout);
    // Cleared before the early returns, so templateRows() doesn't hand out rows that are on their
    // way out.
    m_rows.clear();
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    // Tested before the empty check; otherwise a failed load without groups would look like one
    // still running.
    if (m_model->loadFailed()) {
        auto *section = new SettingsFormSection(QString(), m_templates);
        section->contentLayout()->addWidget(symbolRow(QStringLiteral("exclamationmark.triangle"),
                                                      tr("Couldn't load the template list."), SheetText::orange(),
                                                      "catalogFailed", section));
        m_templateLayout->addWidget(section);
        return;
    }
    if (m_model->groups().isEmpty()) {
        auto *section = new SettingsFormSection(QString(), m_templates);
        auto *row = new QWidget(section);
        row->setObjectName(QStringLiteral("catalogLoading"));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new QProgressBar(row);
        // An equal minimum and maximum of 0 turns the bar into a busy indicator with no
        // percentage.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(36, 6);
        layout->addWidget(spinner);
        layout->addWidget(new QLabel(tr("Loading templates…"), row));
        layout->addStretch(1);
        section->contentLayout()->addWidget(row);
        m_templateLayout->addWidget(section);
        return;
    }
    const std::optional<ProjectTemplate> selected = m_model->selected();
    for (const TemplateGroup &group : m_model->groups()) {
        m_templateLayout->addWidget(SheetText::label(group.group, SheetText::caption(), m_templates, true));
        auto *section = new SettingsFormSection(QString(), m_templates);
        for (const ProjectTemplate &entry : group.items) {
            auto *row = new QPushButton(section);
            row->setObjectName(QStringLiteral("templateRow"));
            row->setProperty(TemplateIdProperty, entry.id);
            row->setFlat(true);
            row->setAutoDefault(false);
            row->setAccessibleName(entry.name);
            auto *layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 4, 0, 4);
            layout->setSpacing(10);
            // Compares an optional with a plain entry: with nothing selected the result is false
            // for every row, so none is marked.
            const bool chosen = selected == entry;
            const QColor secondary = palette().color(QPalette::PlaceholderText);
            QLabel *mark = SheetText::symbol(chosen ? QStringLiteral("largecircle.fill.circle")
                                                    : QStringLiteral("circle"),
                                             chosen ? accent : secondary, 16, row);
            layout->addWidget(mark, 0, Qt::AlignTop);
            auto *text = new QVBoxLayout;
            text->setSpacing(3);
            text->addWidget(SheetText::label(entry.name, row->font(), row));
            QLabel *summary = SheetText::label(entry.summary, SheetText::caption(), row, true);
            summary->setWordWrap(true);
            text->addWidget(summary);
            layout->addLayout(text, 1);
            // The labels cover the button. Letting mouse events pass through them gives the row
            // the whole press, release and hover; the loop comes after the last label is added
            // because findChildren() sees only those that exist.
            for (QLabel *label : row->findChildren<QLabel *>())
                label->setAttribute(Qt::WA_TransparentForMouseEvents);
            // A push button sizes itself from its own text and icon, not from a layout inside it,
            // so without this minimum the lines of text would be squeezed.
            row->setMinimumHeight(layout->sizeHint().height());
            // entry is captured by value. The row may outlive the model's list, so a reference
            // into groups() could dangle once the catalogue changes.
            connect(row, &QPushButton::clicked, m_model, [this, entry] { m_model->select(entry); });
            section->contentLayout()->addWidget(row);
            m_rows.append(row);
        }
        m_templateLayout->addWidget(section);
    }
}

// Shows one of two states, decided by isExternal() alone: a chosen folder with its name and a
// muted Change button, or a prompt with a warning and an accent-coloured Choose button.
void NewProjectWizard::showFolder()
{
    const bool external = m_model->project().isExternal();
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    m_folderIcon->setPixmap(SymbolIcons::pixmap(external ? QStringLiteral("folder") : QStringLiteral("internaldrive"),
                                                external ? SheetText::green() : SheetText::orange(), 22,
                                                devicePixelRatioF()));
    m_folderTitle->setText(external ? tr("Your folder") : tr("Choose a folder"));
    // Just the last path component: /work/Notes shows as Notes, while a path ending in a slash
    // would show nothing.
    m_folderDetail->setText(external ? QFileInfo(currentProjectRootPath()).fileName() : tr("Required — tap Choose…"));
    m_folderButton->setText(external ? tr("Change…") : tr("Choose…"));
    // HexArgb writes the colour as #AARRGGBB and so keeps the alpha of a translucent placeholder
    // colour, which the default #RRGGBB form would drop.
    m_folderButton->setStyleSheet(
        QStringLiteral("QPushButton#folderButton { color: white; background: %1; border-radius: 6px; padding: 4px 12px; }")
            .arg((external ? palette().color(QPalette::PlaceholderText) : accent).name(QColor::HexArgb)));
    m_folderWarning->setVisible(!external);
}

// Copies the model into the widgets in full on each signal instead of tracking what changed, so
// running it twice must give the same result. It leaves the template rows alone.
void NewProjectWizard::showState()
{
    showText(m_name, m_model->name());
    showText(m_summary, m_model->summary());
    showText(m_applicationId, m_model->bundleID());
    showText(m_organization, m_model->organizationID());
    // setCurrentText() on a combo box that isn't editable ignores text that isn't in its list,
    // leaving the old choice. When the choice does change, the signal hands the model the value it
    // already has.
    m_platform->setCurrentText(m_model->applePlatform());
    m_deployment->setCurrentText(m_model->minimumDeployment());
    m_includeTests->setChecked(m_model->includeTests());
    m_applicationId->setVisible(m_model->isAndroidTemplate());
    showFolder();
    // A name that trimming leaves empty counts as no name: the preview row is hidden and its text
    // cleared, so no path is shown for blanks.
    const bool named = !TextBlanks::trimmed(m_model->name()).isEmpty();
    m_previewRow->setVisible(named);
    m_preview->setText(named ? m_model->locationPreview() : QString());
    m_apple->setVisible(m_model->isAppleTemplate());
    m_derivedBundle->setText(m_model->derivedBundleID());
    m_requirements->setVisible(m_model->selected().has_value());
    m_runLine->setText(tr("Run with: ") + m_model->runLine());
    m_failureSection->setVisible(m_model->failure().has_value());
    m_failure->setText(m_model->failure().value_or(QString()));
    m_create->setText(m_model->creating() ? tr("Creating…") : tr("Create"));
    m_create->setEnabled(m_model->canCreate());
}

// Opens at most one picker at a time: while m_picker is set, further clicks do nothing.
void NewProjectWizard::chooseFolder()
{
    if (m_picker)
        return;
    // The callback captures the store, not the wizard, so it doesn't touch the dialog's widgets. A
    // change of folder reaches them through projectChanged, which runs showState() and with it
    // showFolder().
    ProjectStore *project = &m_model->project();
    m_picker = FolderPicker::present(this, [project](const QUrl &url) { project->openFolder(url); });
    m_picker->setObjectName(QStringLiteral("wizardFolderPicker"));
    m_picker->setWindowTitle(tr(ChooseFolderMessage));
}

// Runs at each show event, a restore from minimised included, so startLoading() can be called
// again on the same model.
void NewProjectWizard::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_model->startLoading();
}
