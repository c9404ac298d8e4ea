/*
 * Fills one SettingsDestinations with factories for pages and sections, and with statuses that
 * give a row its text, its highlight and a way to hear of changes. The factories run later, with
 * the context of the settings view that asks, and so hold pointers to the program's services,
 * which must outlive the result. Statuses over a store follow its change signal. The laptop's
 * status has no such signal: it keeps a shared record of the last answer, asks again whenever its
 * text is read, and refreshes its rows when the answer differs.
 */
#include "app/AppSettingsPages.h"

#include "app/AppServices.h"

#include "accounts/AccountStore.h"
#include "accounts/UsageStore.h"
#include "app/AppMainWindowViews.h"
#include "config/RelaySession.h"
#include "config/RemoteSetup.h"
#include "config/SettingsTable.h"
#include "remote-screen/ProfileView.h"
#include "remote-screen/RemoteSettingsView.h"
#include "remote/RemoteClient.h"
#include "remote/RemoteSync.h"

#include "bridges/SSHHostStore.h"
#include "diagnostics/HelpEntry.h"
#include "diagnostics/HelpPage.h"
#include "extensions/AgentRoleStore.h"
#include "extensions/CustomCommandStore.h"
#include "extensions/HookStore.h"
#include "extensions/SkillsStore.h"
#include "mcp/MCPRegistry.h"
#include "mcp/MCPStore.h"
#include "project/ProjectStore.h"
#include "config/BrowserGuardrails.h"
#include "ondevice-screen/EdgeSettingsView.h"
#include "ondevice/EdgeModelDownloader.h"
#include "settings/AIModelPage.h"
#include "diagnostics-screen/AboutView.h"
#include "extensions-screen/AgentRolesView.h"
#include "settings/BrowserGuardrailsView.h"
#include "extensions-screen/CustomCommandsView.h"
#include "extensions-screen/HooksView.h"
#include "diagnostics-screen/LegalView.h"
#include "diagnostics-screen/LogViewerView.h"
#include "mcp-screen/MCPBrowseView.h"
#include "mcp-screen/MCPConnectionsView.h"
#include "extensions-screen/PluginsView.h"
#include "bridges-screen/SSHHostsView.h"
#include "settings/SettingsStatusText.h"
#include "settings/SettingsView.h"
#include "diagnostics-screen/SoftwareUpdateView.h"
#include "settings/SupportSection.h"
#include "extensions-screen/SkillsView.h"
#include "settings/UsagePage.h"
#include "voice-screen/VoiceAndFaceSection.h"
#include "conversation-model/IdleCompanion.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The pages made with the program's stores: the profile and the usage, the
// account's extensions, MCP servers and SSH hosts.
void addStorePages(SettingsDestinations &pages, const AppServices &services)
{
    // The factories copy this pointer; capturing the reference parameter by reference would leave
    // them dangling once this function has returned.
    const AppServices *stores = &services;
    pages.setPage(SettingsPageId::plugins, [stores](SettingsPageContext &c) -> QWidget * {
        auto *page = new PluginsView(
            {installPluginStores(c.settings, *stores), stores->mcpServers(), stores->customCommands()}, c.theme);
        // The page does not open others itself: it names the page wanted and the settings view
        // opens it.
        QObject::connect(page, &PluginsView::pageRequested, &c.view, &SettingsView::open);
        return page;
    });
    pages.setPage(SettingsPageId::mcp, [stores](SettingsPageContext &c) -> QWidget * {
        MCPStore *servers = &stores->mcpServers();
        auto *page = new MCPConnectionsView(*servers, c.theme);
        // The lambda below runs on a later click, so it takes the addresses of the view and theme
        // and not the context, which is only known to be valid during this call.
        SettingsView *view = &c.view;
        ThemeStore *theme = &c.theme;
        QObject::connect(page, &MCPConnectionsView::browseRequested, page, [view, theme, servers] {
            view->push(new MCPBrowseView(MCPRegistry::baseURL(), *servers, *theme),
                       QStringLiteral("Browse Community Servers"));
        });
        return page;
    });
    // A status is registered apart from its page and reads the store directly, so the row shows
    // its count before the page has ever been opened.
    pages.setStatus(SettingsPageId::mcp, mcpServersStatus(stores->mcpServers()));
    pages.setPage(SettingsPageId::sshHosts, [stores](SettingsPageContext &c) -> QWidget * {
        return new SSHHostsView(stores->sshHosts(), c.theme);
    });
    pages.setStatus(SettingsPageId::sshHosts, sshHostsStatus(stores->sshHosts()));
    pages.setPage(SettingsPageId::skills,
                  [stores](SettingsPageContext &c) -> QWidget * { return new SkillsView(stores->skills(), c.theme); });
    pages.setStatus(SettingsPageId::skills, skillsStatus(stores->skills()));
    pages.setPage(SettingsPageId::customAgents, [stores](SettingsPageContext &c) -> QWidget * {
        return new AgentRolesView(stores->agentRoles(), c.theme);
    });
    pages.setPage(SettingsPageId::profile, [stores](SettingsPageContext &c) -> QWidget * {
        auto *page = new ProfileView(stores->account(), c.settings, c.theme, stores->usage());
        ProfileView::Links links = profileLinks(stores->account(), c.theme);
        SettingsView *view = &c.view;
        SettingsStore *settings = &c.settings;
        ThemeStore *theme = &c.theme;
        // The project root is read at the click, so the report covers the project open then, even
        // if another was open when the profile page was made.
        links.openUsageReport = [view, settings, theme, stores] {
            view->push(new UsagePage(*settings, *theme, stores->project().root()),
                       settingsPageTitle(SettingsPageId::usage));
        };
        // The links are moved into the page, so every link must be set before this line.
        page->setLinks(std::move(links));
        return page;
    });
    pages.setPage(SettingsPageId::usage, [stores](SettingsPageContext &c) -> QWidget * {
        return new UsagePage(c.settings, c.theme, stores->project().root());
    });
    // This page takes no theme, hence the unnamed context.
    pages.setPage(SettingsPageId::slashCommands, [stores](SettingsPageContext &) -> QWidget * {
        return new CustomCommandsView(stores->customCommands());
    });
    pages.setPage(SettingsPageId::hooks,
                  [stores](SettingsPageContext &c) -> QWidget * { return new HooksView(stores->hooks(), c.theme); });
}

// How many of a store's entries are switched on, highlighted while any is,
// read again whenever the store's list changes.
template<typename Store, typename Entry>
SettingsDestinations::Status enabledEntriesStatus(const Store &store, const QList<Entry> &(Store::*entries)() const,
                                                  void (Store::*changed)(), QString (*text)(int))
{
    // The closures below outlive this call, so they keep the store's address; the store must live
    // as long as the status is used.
    const Store *watched = &store;
    // Counts afresh at each call, so nothing cached can go stale. With three entries of which two
    // are enabled it gives 2: the text is text(2) and the row is highlighted. An empty list gives
    // 0 and no highlight.
    const auto enabled = [watched, entries] {
        int count = 0;
        for (const Entry &entry : (watched->*entries)())
            count += entry.enabled ? 1 : 0;
        return count;
    };
    SettingsDestinations::Status status;
    status.text = [enabled, text] { return text(enabled()); };
    status.highlighted = [enabled] { return enabled() > 0; };
    // The connection is tied to the context object, so a row that is destroyed stops being
    // refreshed without having to unsubscribe.
    status.watch = [watched, changed](QObject *context, std::function<void()> refresh) {
        QObject::connect(watched, changed, context, std::move(refresh));
    };
    return status;
}

} // namespace

SettingsDestinations appSettingsPages(VoiceOutput *voice, const AppServices *services)
{
    SettingsDestinations pages;
    // Without services these two are not registered, and the row for on-device models opens the
    // placeholder.
    if (services) {
        pages.addSection(SettingsSectionSlot::voiceAndFace, [voice, services](SettingsPageContext &c) -> QWidget * {
            return new VoiceAndFaceSection(c.settings, c.theme, voice, services->companion());
        });
        pages.setPage(SettingsPageId::onDeviceModels, [services](SettingsPageContext &c) {
            return EdgeSettingsView::page(c, services->modelDownloader());
        });
    }
    // Until a subsystem registers its page here, its row opens a placeholder
    // and its status reads as an empty store's would.
    pages.setPage(SettingsPageId::aiModel, [services](SettingsPageContext &c) -> QWidget * {
        auto *page = new AIModelPage(c.settings, c.actions, c.theme);
        // Taken out of the context because the request for the on-device models page comes after
        // this factory has returned.
        SettingsView *view = &c.view;
        QObject::connect(page, &AIModelPage::onDeviceModelsRequested, page,
                         [view] { view->open(SettingsPageId::onDeviceModels); });
        // A download finished on the page opened from here shows on the way back.
        if (services)
            QObject::connect(&services->modelDownloader(), &EdgeModelDownloader::installedIDsChanged, page,
                             &AIModelPage::refreshInstalledModels);
        return page;
    });
    pages.setPage(SettingsPageId::privacyPolicy,
                  [](SettingsPageContext &c) -> QWidget * { return new LegalView(c.theme, LegalDocument::privacy); });
    pages.setPage(SettingsPageId::termsOfUse,
                  [](SettingsPageContext &c) -> QWidget * { return new LegalView(c.theme, LegalDocument::terms); });
    // The local model servers' help: the catalogue opened on their entry.
    pages.setHelpPage([](const QString &topic) { return HelpPage::html(HelpEntry::all(), topic); });
    // Registered even without services, since the status reads the stored setup and no store
    // object; only the page itself needs the mirror from the services.
    pages.setStatus(SettingsPageId::remoteLaptop, remoteLaptopStatus());
    // Pushed from the Plugins page; made with the program's guard.
    if (services) {
        pages.setPage(SettingsPageId::remoteLaptop, [services](SettingsPageContext &) -> QWidget * {
            return new RemoteSettingsView(services->remoteSync());
        });
        pages.setPage(SettingsPageId::browserGuardrails, [services](SettingsPageContext &) -> QWidget * {
            return new BrowserGuardrailsView(services->browserGuardrails());
        });
    }
    pages.setPage(SettingsPageId::logs, [](SettingsPageContext &c) -> QWidget * { return new LogViewerView(c.theme); });
    pages.setPage(SettingsPageId::aboutApp, [](SettingsPageContext &) -> QWidget * { return new AboutView; });
    pages.setPage(SettingsPageId::softwareUpdate, [](SettingsPageContext &c) -> QWidget * {
        // The endpoints are read when the page is made, so a changed setting counts from the next
        // opening. The ping is handed over as a function and is not called here.
        return new SoftwareUpdateView(c.theme, SoftwareUpdateModel::endpointsFromSettings(), &RemoteClient::pingCurrent);
    });
    pages.addSection(SettingsSectionSlot::support,
                     [](SettingsPageContext &c) -> QWidget * { return new SupportSection(c.view, c.theme); });
    if (services)
        addStorePages(pages, *services);
    return pages;
}

SettingsDestinations::Status mcpServersStatus(const MCPStore &store)
{
    // The entry type is deduced from the getter, which must return a const reference to a QList
    // whose entries have an enabled flag. A getter of another shape does not match the template.
    return enabledEntriesStatus(store, &MCPStore::servers, &MCPStore::serversChanged,
                                &SettingsStatusText::enabledServers);
}

SettingsDestinations::Status sshHostsStatus(const SSHHostStore &store)
{
    return enabledEntriesStatus(store, &SSHHostStore::hosts, &SSHHostStore::hostsChanged,
                                &SettingsStatusText::enabledHosts);
}

namespace {

// The laptop connection as the row last heard of it. Its tokens are read off
// the window's thread: each refresh of the row shows what is known and asks
// again, and an answer that differs refreshes the rows once more.
struct RemoteLaptopKnown
{
    // Empty until the first answer arrives; until then the stored setup's presumed values are
    // shown.
    std::optional<RemoteSetup> read;
    // True from the moment a read is started until its answer is handled, so that at most one is
    // under way for this record.
    bool asking = false;
    // Each row's context with its refresh. The QPointer turns null when the context is destroyed,
    // which marks the entry for removal.
    QList<QPair<QPointer<QObject>, std::function<void()>>> rows;
};

// The stored setup, with the tokens as last read while its addresses are
// still the stored ones, else presumed there.
struct RemoteLaptopNow
{
    // No value means that no laptop connection is set up: the row is then not highlighted.
    std::optional<RemoteMethod> method;
    bool signedIn = false;
};

// An earlier answer counts only for the addresses it was read with. If it was read for one host
// and the stored setup now names another, its tokens say nothing about the new one, so the
// presumed values are used until the next answer.
RemoteLaptopNow remoteLaptopNow(const std::shared_ptr<RemoteLaptopKnown> &known)
{
    const RemoteSetup stored = RemoteSetup::stored();
    if (known->read && known->read->sameAddresses(stored))
        return {known->read->method(), known->read->relaySignedIn()};
    return {stored.presumedMethod(), stored.presumedRelaySignedIn()};
}

// Starts a read unless one is running, and lets the answer refresh the rows. A refresh reads the
// text, which asks again, so the comparison with the previous answer is what ends the cycle.
void askRemoteLaptop(const std::shared_ptr<RemoteLaptopKnown> &known)
{
    // exchange sets the flag and returns its old value: the first caller gets false and goes on,
    // and a second one during the read gets true and leaves.
    if (std::exchange(known->asking, true))
        return;
    // With qApp as context the continuation runs on the application's thread, so the record needs
    // no lock. The captured shared pointer keeps the record alive even if the status is gone by
    // then.
    RemoteSetup::readLater().then(qApp, [known](const RemoteSetup &setup) {
        // Cleared before the rows are refreshed, so that the texts they read can start the next
        // read.
        known->asking = false;
        // On the first answer nothing has been read yet, so this is false and the rows refresh,
        // which asks once more. If the second answer has the same addresses, method and sign-in,
        // this is true and the cycle stops.
        const bool same = known->read && known->read->sameAddresses(setup)
                          && known->read->method() == setup.method()
                          && known->read->relaySignedIn() == setup.relaySignedIn();
        // Stored before the refreshes below, which read it through remoteLaptopNow().
        known->read = setup;
        // Rows that are gone are dropped on every answer, also an unchanged one, so the list does
        // not keep growing as settings windows come and go.
        known->rows.removeIf([](const auto &row) { return row.first.isNull(); });
        if (same)
            return;
        for (const auto &[context, refresh] : std::as_const(known->rows)) {
            // Checked again although dead rows were just removed, because an earlier refresh in
            // this loop may have destroyed a later row's context.
            if (context)
                refresh();
        }
    });
}

// Translates the connection's method into the status text's own enum: no value becomes none, relay
// stays relay, and any other method counts as direct.
SettingsStatusText::RemoteMethod statusMethod(const std::optional<RemoteMethod> &method)
{
    if (!method)
        return SettingsStatusText::RemoteMethod::none;
    return *method == RemoteMethod::relay ? SettingsStatusText::RemoteMethod::relay
                                          : SettingsStatusText::RemoteMethod::direct;
}

} // namespace

SettingsDestinations::Status remoteLaptopStatus()
{
    // One record for each status made, shared by its three closures, so the text, the highlight
    // and the watchers work from the same answer.
    auto known = std::make_shared<RemoteLaptopKnown>();
    SettingsDestinations::Status status;
    // Read at every refresh: the connection lives in the user defaults, which
    // the laptop page and the console's remote command change.
    status.text = [known] {
        // Only reading the text starts a read. The line then shows what is known now, without
        // waiting for the answer.
        askRemoteLaptop(known);
        const RemoteLaptopNow now = remoteLaptopNow(known);
        return SettingsStatusText::remoteLaptop(statusMethod(now.method), SettingsTable::relayHostName.stored(),
                                                now.signedIn);
    };
    // Looks at the record without asking, so the highlight relies on the text being read at each
    // refresh.
    status.highlighted = [known] { return remoteLaptopNow(known).method.has_value(); };
    status.watch = [known](QObject *context, std::function<void()> refresh) {
        // There is no signal to connect to, so the refresh is kept for askRemoteLaptop() to call
        // when an answer differs.
        known->rows.append({QPointer<QObject>(context), std::move(refresh)});
    };
    return status;
}

// Does not use enabledEntriesStatus(), because it counts every skill in the list, with no regard
// to an enabled flag, and is never highlighted.
SettingsDestinations::Status skillsStatus(const SkillsStore &store)
{
    const SkillsStore *skills = &store;
    SettingsDestinations::Status status;
    status.text = [skills] { return SettingsStatusText::skillCount(int(skills->skills().size())); };
    status.highlighted = [] { return false; }; // always the secondary colour
    status.watch = [skills](QObject *context, std::function<void()> refresh) {
        QObject::connect(skills, &SkillsStore::skillsChanged, context, std::move(refresh));
    };
    return status;
}

// Shared by the Plugins page and the install sheet, so both work on the same stores. The settings
// come from the caller and not from the services; the order of the list is the one
// InstallPluginModel::Stores expects.
InstallPluginModel::Stores installPluginStores(SettingsStore &settings, const AppServices &services)
{
    return {settings, services.skills(), services.agentRoles(), services.hooks()};
}
