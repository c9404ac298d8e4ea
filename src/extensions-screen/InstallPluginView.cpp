/*
 * Lets the user fetch a repository, review what it holds and install the chosen items. The widgets
 * keep no state of their own that counts: user input goes to m_model, whose changed signal runs
 * sync(), and sync() writes the model's state back into the widgets and picks the screen. The
 * input, fetching and summary screens are built once in the constructor. The preview screen is
 * built by sync() for each new preview and dropped with it, so its parts are null in between.
 */
#include "extensions-screen/InstallPluginView.h"

#include "chrome/SettingsFormSection.h"
#include "chrome/SettingsPalette.h"
#include "chrome/SettingsSwitch.h"
#include "chrome/SheetChrome.h"
#include "chrome/ShowText.h"
#include "chrome/SymbolIcons.h"
#include "extensions-screen/PluginItemRow.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A screen's sections in a column that scrolls on its own.
QScrollArea *scrolledPage(QVBoxLayout *&column)
{
    // The caller adds its sections to the column it gets back through the reference; the returned
    // scroll area is what goes into the stack.
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    column = new QVBoxLayout(page);
    column->setContentsMargins(20, 12, 20, 16);
    column->setSpacing(18);
    scroll->setWidget(page);
    return scroll;
}

// Buttons of a sheet never act on Return: only their own click counts.
QPushButton *sheetButton(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // Push buttons in a QDialog are auto-default from the start, so without this Return in the
    // repository field could press one.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// Tells sync() whether the preview screen can stay. Selection is left out on purpose: ticking one
// of five items leaves ref, commit and count equal, so the rows are updated in place and the page
// isn't rebuilt under the user's pointer.
bool samePreview(const std::optional<PluginPreview> &a, const std::optional<PluginPreview> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both are set or both are empty here; two empty ones count as the same, and the test of a
    // comes first so that neither is dereferenced then.
    return !a || (a->ref == b->ref && a->commitSHA == b->commitSHA && a->items.size() == b->items.size());
}

} // namespace

// The three fixed screens, the close button and m_chrome all have to exist before the sync() at
// the end, which writes to them. That first call also selects the opening screen from the model's
// state.
InstallPluginView::InstallPluginView(std::optional<RepoRef> prefill, InstallPluginModel::Stores stores,
                                     ThemeStore &theme, QWidget *parent)
    : QDialog(parent)
    , m_model(std::move(prefill), stores)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("installPluginView"));
    setFixedSize(SheetWidth, SheetHeight);
    setWindowTitle(QLatin1String(Title));
    setPalette(settingsPalette(theme.palette()));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_screens = new QStackedWidget(content);
    m_input = buildInput();
    m_fetching = buildFetching();
    m_summaryScreen = buildSummary();
    m_screens->addWidget(m_input);
    m_screens->addWidget(m_fetching);
    m_screens->addWidget(m_summaryScreen);
    column->addWidget(m_screens, 1);
    auto *toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 12);
    // The button sits below the stack and not in a screen, so it stays in reach on each of them;
    // sync() changes its text.
    m_close = sheetButton(tr("Cancel"), QStringLiteral("closeButton"), content);
    toolbar->addWidget(m_close);
    toolbar->addStretch(1);
    column->addLayout(toolbar);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    m_chrome = SheetChrome::fill(
        this, content, QLatin1String(Title), [this] { reject(); }, theme);
    m_chrome->hideScrollingBackgrounds();

    connect(&m_model, &InstallPluginModel::changed, this, &InstallPluginView::sync);
    connect(&theme, &ThemeStore::themeChanged, this, [this] { setPalette(settingsPalette(m_theme.palette())); });
    sync();
}

QWidget *InstallPluginView::buildInput()
{
    QVBoxLayout *column = nullptr;
    QScrollArea *page = scrolledPage(column);
    auto *field = new SettingsFormSection;
    auto *line = new QHBoxLayout;
    m_repoField = new QLineEdit(field);
    m_repoField->setObjectName(QStringLiteral("repoField"));
    m_repoField->setPlaceholderText(InstallPluginModel::placeholderText());
    m_repoField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_fetch = sheetButton(tr("Fetch"), QStringLiteral("fetchButton"), field);
    line->addWidget(m_repoField, 1);
    line->addWidget(m_fetch);
    field->contentLayout()->addLayout(line);
    field->setFooter(tr("Reads the repo's skills/, agents/ (or .agents/), and hooks/ folders over the public GitHub "
                        "API — read-only, nothing is installed until you review and confirm."));
    column->addWidget(field);

    // A section of its own, so that sync() can hide the frame together with the text while there
    // is no error.
    m_errorSection = new SettingsFormSection;
    m_error = PluginItemRow::colouredLabel({}, PluginItemRow::CaptionScale, PluginItemRow::Red, m_errorSection);
    m_error->setObjectName(QStringLiteral("errorText"));
    m_errorSection->contentLayout()->addWidget(m_error);
    column->addWidget(m_errorSection);
    column->addStretch(1);

    // textEdited reports only the user's typing. Text set from code, as when sync() shows the
    // model's text, isn't sent back to the model.
    connect(m_repoField, &QLineEdit::textEdited, &m_model, &InstallPluginModel::setRepoText);
    connect(m_fetch, &QPushButton::clicked, &m_model, &InstallPluginModel::fetchFromField);
    return page;
}

QWidget *InstallPluginView::buildFetching()
{
    QVBoxLayout *column = nullptr;
    QScrollArea *page = scrolledPage(column);
    auto *section = new SettingsFormSection;
    auto *line = new QHBoxLayout;
    auto *spinner = new QProgressBar(section);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(80);
    line->addWidget(spinner);
    line->addWidget(new QLabel(tr("Fetching…"), section), 1);
    section->contentLayout()->addLayout(line);
    column->addWidget(section);
    column->addStretch(1);
    return page;
}

QWidget *InstallPluginView::buildSummary()
{
    QVBoxLayout *column = nullptr;
    QScrollArea *page = scrolledPage(column);
    auto *section = new SettingsFormSection;
    m_summary = PluginItemRow::colouredLabel({}, 1.0, PluginItemRow::Green, section);
    m_summary->setObjectName(QStringLiteral("summaryText"));
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    section->contentLayout()->addWidget(m_summary);
    column->addWidget(section);
    column->addStretch(1);
    return page;
}

// Builds the screen for one preview and sets the members that sync() fills in afterwards: the
// consent switch, both buttons, the progress label and m_rows. sync() has to clear the old ones
// first, as m_rows is only added to here. Selection, consent and the enabled state are not set
// here; they come from the model later in the same sync().
QWidget *InstallPluginView::buildPreview(const PluginPreview &preview)
{
    QVBoxLayout *column = nullptr;
    QScrollArea *scroll = scrolledPage(column);
    // The sections go on the inner page, whose layout is the column; addKindSection() reaches the
    // column through it.
    QWidget *page = scroll->widget();

    auto *header = new SettingsFormSection(QString(), page);
    QLabel *origin = SettingsFormSection::secondaryLabel(InstallPluginModel::headerLine(m_model.webHost(), preview),
                                                         PluginItemRow::CaptionScale);
    origin->setObjectName(QStringLiteral("previewOrigin"));
    header->contentLayout()->addWidget(origin);
    // This warning and the next are independent, so a preview can carry both.
    if (preview.truncated) {
        QLabel *truncated
            = PluginItemRow::colouredLabel(QStringLiteral("Showing the first %1 matching files — this repo has more.")
                                               .arg(InstallPluginModel::ShownFileLimit),
                                           PluginItemRow::SmallCaptionScale, PluginItemRow::Orange);
        truncated->setObjectName(QStringLiteral("truncatedLine"));
        header->contentLayout()->addWidget(truncated);
    }
    if (preview.rateLimited) {
        QLabel *limited = PluginItemRow::colouredLabel(
            QStringLiteral("⚠️ GitHub API rate limit hit partway through — this list is INCOMPLETE, not the full "
                           "repo. Add a GitHub token in Settings for a higher limit, or wait and fetch again, before "
                           "installing."),
            PluginItemRow::SmallCaptionScale, PluginItemRow::Red);
        limited->setObjectName(QStringLiteral("rateLimitedLine"));
        header->contentLayout()->addWidget(limited);
    }
    column->addWidget(header);

    // The order of these calls is the order on screen. An item of some other kind would get no
    // row, which sync() allows for.
    addKindSection(page, preview.items, PluginItemKind::skill, QStringLiteral("Skills"));
    addKindSection(page, preview.items, PluginItemKind::agent, QStringLiteral("Custom Agents"));
    addKindSection(page, preview.items, PluginItemKind::hookPrompt, QStringLiteral("Hooks (prompt-based)"));
    addKindSection(page, preview.items, PluginItemKind::hookExcluded, QStringLiteral("Excluded"));

    auto *consent = new SettingsFormSection(QString(), page);
    auto *consentLine = new QHBoxLayout;
    auto *consentText = new QVBoxLayout;
    consentText->setSpacing(4);
    auto *understand = new QLabel(tr("I understand the risk"), consent);
    QFont bold = understand->font();
    bold.setBold(true);
    understand->setFont(bold);
    consentText->addWidget(understand);
    // The text holds a dash outside Latin-1, so it has to be read as UTF-8; the plain ASCII title
    // can do with QLatin1String.
    QLabel *risk = SettingsFormSection::secondaryLabel(QString::fromUtf8(ConsentText), PluginItemRow::SmallCaptionScale,
                                                       consent);
    risk->setObjectName(QStringLiteral("riskText"));
    consentText->addWidget(risk);
    consentLine->addLayout(consentText, 1);
    m_consent = new SettingsSwitch(consent);
    m_consent->setObjectName(QStringLiteral("consentSwitch"));
    m_consent->setCheckable(true);
    m_consent->setAccessibleName(tr("I understand the risk"));
    consentLine->addWidget(m_consent, 0, Qt::AlignTop);
    consent->contentLayout()->addLayout(consentLine);
    // The switch only reports to the model. Whether installing is allowed is read back from
    // canInstall() in sync().
    connect(m_consent, &SettingsSwitch::toggled, &m_model, &InstallPluginModel::setConsentGiven);
    column->addWidget(consent);

    auto *buttons = new SettingsFormSection(QString(), page);
    m_installButton = sheetButton(tr("Install Selected"), QStringLiteral("installButton"), buttons);
    m_installButton->setIcon(SymbolIcons::icon(QStringLiteral("arrow.down.circle"), palette().color(QPalette::Link)));
    m_installButton->setFlat(true);
    m_startOver = sheetButton(tr("Start Over"), QStringLiteral("startOverButton"), buttons);
    m_startOver->setFlat(true);
    SettingsFormSection::setTextColor(m_startOver, PluginItemRow::Red);
    // Starts empty; sync() shows it only while the model has progress numbers.
    m_progress = SettingsFormSection::secondaryLabel({}, PluginItemRow::SmallCaptionScale, buttons);
    m_progress->setObjectName(QStringLiteral("supportProgress"));
    buttons->contentLayout()->addWidget(m_installButton, 0, Qt::AlignLeft);
    buttons->contentLayout()->addWidget(m_progress);
    buttons->contentLayout()->addWidget(m_startOver, 0, Qt::AlignLeft);
    connect(m_installButton, &QPushButton::clicked, &m_model, &InstallPluginModel::installSelected);
    connect(m_startOver, &QPushButton::clicked, &m_model, &InstallPluginModel::startOver);
    column->addWidget(buttons);
    column->addStretch(1);
    return scroll;
}

// Adds one section with the items of a kind, in the order the preview lists them, and connects
// their rows to the model. A kind without items gets no section, so no heading stands over an
// empty list.
void InstallPluginView::addKindSection(QWidget *page, const QList<PluginItem> &items, PluginItemKind kind,
                                       const QString &title)
{
    QList<PluginItem> ofKind;
    for (const PluginItem &item : items) {
        if (item.kind == kind)
            ofKind.append(item);
    }
    if (ofKind.isEmpty())
        return;
    // Three skills give the heading "Skills — 3". The object name below leaves the count out, so
    // it is "section:Skills" for any number of them.
    auto *section = new SettingsFormSection(title + QStringLiteral(" — ") + QString::number(ofKind.size()), page);
    section->setObjectName(QStringLiteral("section:") + title);
    if (kind == PluginItemKind::hookExcluded)
        section->setFooter(tr("Never auto-imported: this app has no safe way to run arbitrary third-party code, so "
                              "anything that looks like a script rather than a prompt is always skipped."));
    for (const PluginItem &item : ofKind) {
        auto *row = new PluginItemRow(item, section);
        // A tick goes to the model first; the row then gets its state from sync() through
        // setSelected().
        connect(row, &PluginItemRow::toggled, &m_model, &InstallPluginModel::toggle);
        section->contentLayout()->addWidget(row);
        // The path is the key by which sync() finds the row again, so it has to be unique within a
        // preview: a second insert under the same path would replace the first row here.
        m_rows.insert(item.path, row);
    }
    page->layout()->addWidget(section);
}

QList<PluginItemRow *> InstallPluginView::itemRows() const
{
    // Searching only the current preview screen leaves out the rows of a replaced one that still
    // waits for its deletion.
    return m_previewScreen ? m_previewScreen->findChildren<PluginItemRow *>() : QList<PluginItemRow *>{};
}

QWidget *InstallPluginView::currentScreen() const
{
    return m_screens->currentWidget();
}

void InstallPluginView::showEvent(QShowEvent *event)
{
    // The prefilled fetch starts when the sheet appears, not in the constructor. A widget can be
    // shown more than once, so this call can repeat for the same sheet.
    QDialog::showEvent(event);
    m_model.fetchPrefillOnAppear();
}

// Brings the widgets in line with the model after each change. The order matters: the preview
// screen is replaced first, then its parts are filled in, and the visible screen is chosen last,
// when the widget it may name exists.
void InstallPluginView::sync()
{
    if (!samePreview(m_shownPreview, m_model.preview())) {
        if (m_previewScreen) {
            m_screens->removeWidget(m_previewScreen);
            // The change may come from a button on this very screen, such as Start Over, so the
            // screen must survive until that click has been handled. Taking it out of the stack
            // doesn't delete it.
            m_previewScreen->deleteLater();
        }
        // All of these belonged to the old screen. Clearing them keeps later code off widgets that
        // are about to go and gives buildPreview() an empty m_rows to fill.
        m_previewScreen = nullptr;
        m_installButton = nullptr;
        m_startOver = nullptr;
        m_consent = nullptr;
        m_progress = nullptr;
        m_rows.clear();
        // Kept as the mark of what the screen was built for. Later ticks don't reach this copy,
        // which is why the selection below is read from the model.
        m_shownPreview = m_model.preview();
        if (m_shownPreview) {
            m_previewScreen = buildPreview(*m_shownPreview);
            m_screens->addWidget(m_previewScreen);
            // The constructor's call came before this scroll area existed, so it is repeated for
            // the new screen.
            m_chrome->hideScrollingBackgrounds();
        }
    }

    showText(m_repoField, m_model.repoText());
    m_fetch->setEnabled(m_model.canFetch());
    m_error->setText(m_model.errorText().value_or(QString()));
    m_errorSection->setVisible(m_model.errorText().has_value());
    m_summary->setText(m_model.installedSummary().value_or(QString()));
    // An installed summary means the work is done, so there is nothing left to cancel.
    m_close->setText(m_model.installedSummary() ? tr("Done") : tr("Cancel"));

    // With a preview in the model, the block above has built its screen, now or in an earlier
    // call, so the pointers used here are set.
    if (const auto &preview = m_model.preview()) {
        for (const PluginItem &item : preview->items) {
            // The lookup gives null for an item that got no row.
            if (PluginItemRow *row = m_rows.value(item.path))
                row->setSelected(item.selected);
        }
        m_consent->setChecked(m_model.consentGiven());
        // The loading check keeps a second install from being started while work is still running.
        m_installButton->setEnabled(m_model.canInstall() && !m_model.isLoading());
        const auto progress = m_model.supportFileProgress();
        m_progress->setVisible(progress.has_value());
        // The pair is the number done and the total: 2 and 5 read "2 of 5".
        if (progress)
            m_progress->setText(tr("Downloading support files: %1 of %2…").arg(progress->first).arg(progress->second));
    }

    // The model alone decides the screen. Its preview state must come with a preview, since
    // m_previewScreen is null without one.
    switch (m_model.screen()) {
    case InstallPluginModel::Screen::summary:
        m_screens->setCurrentWidget(m_summaryScreen);
        break;
    case InstallPluginModel::Screen::preview:
        m_screens->setCurrentWidget(m_previewScreen);
        break;
    case InstallPluginModel::Screen::fetching:
        m_screens->setCurrentWidget(m_fetching);
        break;
    case InstallPluginModel::Screen::input:
        m_screens->setCurrentWidget(m_input);
        break;
    }
}
