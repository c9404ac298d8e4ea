/*
 * Builds the page that leads to the kinds of extension and keeps a live count on each row. A
 * constant table drives the rows, which are kept in `m_rows` with their page id so that lookup and
 * counting can walk the same list. Store signals all lead to `showCounts`, while showing the page
 * or finishing the install sheet reloads the skills and roles. The page does not navigate by
 * itself: a clicked row only emits `pageRequested`.
 */
#include "extensions-screen/PluginsView.h"

#include "chrome/SettingsGroup.h"
#include "chrome/SettingsRow.h"
#include "extensions-screen/InstallPluginView.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/SkillsStore.h"
#include "mcp/MCPStore.h"

#include <algorithm>

namespace {

// Plain character pointers keep the type usable in a constexpr table; they are read as Latin-1
// when the rows are built, so the texts must stay within that range.
struct KindRow
{
    SettingsPageId page;
    const char *title;
    const char *symbol;
    const char *hint;
};

// The order here is the order on the page. A new entry also needs its own case in `showCounts`, or
// its row will show 0.
constexpr KindRow KindRows[] = {
    {SettingsPageId::skills, "Skills", "brain.head.profile", "Reusable playbooks the agent loads on demand"},
    {SettingsPageId::mcp, "MCP Servers", "puzzlepiece.extension", "Live connectors for external tools & data"},
    {SettingsPageId::customAgents, "Custom Agents", "person.2.badge.gearshape", "Specialized personas for sub-tasks"},
    {SettingsPageId::slashCommands, "Slash Commands", "chevron.left.forwardslash.chevron.right",
     "Shortcuts like /deploy that expand to a saved prompt"},
    {SettingsPageId::hooks, "Hooks", "bolt.badge.a", "Prompts that fire automatically at a lifecycle point"},
};

// Works on any container whose entries have an `enabled` member. For three entries of which two
// are enabled it returns 2, and for an empty container 0.
template<typename List>
int enabledCount(const List &entries)
{
    return int(std::count_if(entries.cbegin(), entries.cend(), [](const auto &entry) { return entry.enabled; }));
}

} // namespace

// The MCP store, the command store and the theme are held by reference, so they must outlive the
// page.
PluginsView::PluginsView(Stores stores, ThemeStore &theme, QWidget *parent)
    : SettingsForm(parent)
    , m_stores(stores)
    , m_theme(theme)
{
    setObjectName(QStringLiteral("pluginsView"));
    setWindowTitle(QStringLiteral("Plugins"));
    SettingsGroup *install = addSection(
        {},
        QStringLiteral("Pull Skills, Custom Agents, and Hook prompts from a public GitHub repo (e.g. ")
            + QLatin1String(InstallPluginModel::ExampleRef)
            + QStringLiteral(") — same convention as Claude Code plugin repos. Full preview + your explicit consent "
                             "before anything is installed."));
    m_install = new SettingsRow(QStringLiteral("arrow.down.circle"), QStringLiteral("Install from GitHub"));
    m_install->setObjectName(QStringLiteral("installFromGitHub"));
    m_install->setAccessory(SettingsRow::Accessory::none);
    connect(m_install, &SettingsRow::clicked, this, &PluginsView::openInstallSheet);
    install->addRow(m_install);

    SettingsGroup *kinds = addSection(
        {}, QStringLiteral("Skills, Custom Agents, and (enabled) Slash Commands / Hooks / MCP servers all extend what "
                           "the agent can do or how it responds. Tap any row to manage it."));
    for (const KindRow &kind : KindRows) {
        auto *row = new SettingsRow(QLatin1String(kind.symbol), QLatin1String(kind.title));
        // The object name is built from `settingsPageTitle`, not from the table's own title, so
        // changing the table's title leaves it as it is.
        row->setObjectName(QStringLiteral("row:") + settingsPageTitle(kind.page));
        row->setAccessibleDescription(QLatin1String(kind.hint));
        row->setToolTip(QLatin1String(kind.hint));
        row->setStatusRole(QPalette::PlaceholderText);
        // The status font is scaled from the label's current one: 12 points become 12 * 0.85 =
        // 10.2.
        QFont caption = row->statusLabel()->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        row->setStatusFont(caption);
        // The lambda keeps its own copy of the page id, so each row asks for its own page.
        const SettingsPageId page = kind.page;
        connect(row, &SettingsRow::clicked, this, [this, page] { emit pageRequested(page); });
        kinds->addRow(row);
        m_rows.append({kind.page, row});
    }

    // Any one of the five signals recounts all the rows, so the slot need not know which store
    // changed.
    const InstallPluginModel::Stores &project = m_stores.install;
    connect(&project.skills, &SkillsStore::skillsChanged, this, &PluginsView::showCounts);
    connect(&project.roles, &AgentRoleStore::rolesChanged, this, &PluginsView::showCounts);
    connect(&project.hooks, &HookStore::hooksChanged, this, &PluginsView::showCounts);
    connect(&m_stores.mcp, &MCPStore::serversChanged, this, &PluginsView::showCounts);
    connect(&m_stores.commands, &CustomCommandStore::commandsChanged, this, &PluginsView::showCounts);
    // Fills in the first numbers without waiting for a store to signal. It must follow the loop
    // above, since it walks `m_rows`.
    showCounts();
}

// Compares the ids one by one; the table has a single entry per page, so the first match is the
// only one.
SettingsRow *PluginsView::row(SettingsPageId page) const
{
    for (const auto &[id, row] : m_rows) {
        if (id == page)
            return row;
    }
    return nullptr;
}

InstallPluginView *PluginsView::installSheet() const
{
    return m_sheet;
}

void PluginsView::showCounts()
{
    const InstallPluginModel::Stores &project = m_stores.install;
    for (const auto &[page, row] : m_rows) {
        // Starts from zero for each row, so a page without a case below shows 0 and not the
        // previous row's number.
        int count = 0;
        switch (page) {
        case SettingsPageId::skills:
            count = int(project.skills.skills().size());
            break;
        case SettingsPageId::mcp:
            count = enabledCount(m_stores.mcp.servers());
            break;
        case SettingsPageId::customAgents:
            count = int(project.roles.roles().size());
            break;
        case SettingsPageId::slashCommands:
            count = enabledCount(m_stores.commands.commands());
            break;
        case SettingsPageId::hooks:
            count = enabledCount(project.hooks.hooks());
            break;
        default:
            break;
        }
        row->setStatus(QString::number(count));
    }
}

void PluginsView::showEvent(QShowEvent *event)
{
    // The base class handles the event first. The counts are not refreshed here directly but
    // through the change signals of the stores.
    SettingsForm::showEvent(event);
    reloadProjectExtensions();
}

// Covers only skills and roles; the hooks, MCP servers and commands are not reloaded by this page.
void PluginsView::reloadProjectExtensions()
{
    m_stores.install.skills.reload();
    m_stores.install.roles.reload();
}

void PluginsView::openInstallSheet()
{
    // `m_sheet` is a QPointer that clears itself when the sheet is destroyed, so a second request
    // while one exists does nothing and a later one can open a new sheet.
    if (m_sheet)
        return;
    m_sheet = new InstallPluginView(std::nullopt, m_stores.install, m_theme, this);
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Installed or cancelled, what the project holds may have changed.
    connect(m_sheet, &QDialog::finished, this, &PluginsView::reloadProjectExtensions);
    // `open` returns at once and does not wait for the user, which is why the reload hangs on
    // `finished` and is connected beforehand.
    m_sheet->open();
}
