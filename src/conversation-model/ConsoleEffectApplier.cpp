#include "conversation-model/ConsoleEffectApplier.h"

#include "accounts/ServerStore.h"
#include "design/SpecNode.h"
#include "design/UISpecStore.h"
#include "diagnostics/CrashReporter.h"
#include "extensions/MarketplaceStore.h"
#include "project/AppRouter.h"

#include <QJsonObject>

ConsoleEffectApplier::ConsoleEffectApplier(Targets targets)
    : m_targets(targets)
{
}

void ConsoleEffectApplier::apply(const QList<ConsoleEffect> &effects) const
{
    for (const ConsoleEffect &effect : effects)
        std::visit(*this, effect);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::ShowTab &effect) const
{
    m_targets.router.setTab(effect.tab == ConsoleEffects::ShowTab::Tab::design ? AppRouter::DesignTab
                                                                                : AppRouter::PreviewTab);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::InstallPlugin &effect) const
{
    m_targets.router.setPluginInstallRequest(effect.request);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::ReviewBugReport &effect) const
{
    m_targets.router.setBugReportDraft(effect.draft);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::RegisterMarketplace &effect) const
{
    m_targets.marketplaces.addOrReplace(effect.owner, effect.repo, effect.alias);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::DismissCrash &) const
{
    m_targets.crashes.dismiss();
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::SetPreviewAddress &effect) const
{
    m_targets.server.setURL(effect.url);
    if (effect.reload)
        m_targets.server.bumpReloadToken();
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::ShowDesign &effect) const
{
    UISpecStore &store = m_targets.design;
    const bool shown = effect.diagram
                           ? store.loadDiagram(effect.file)
                           : store.showRead(effect.file, {UISpecFormat::Document{effect.title, effect.tree}, {}});
    if (!shown)
        return;
    store.setAvailableSpecs(effect.availableSpecs);
    m_targets.router.setTab(AppRouter::DesignTab);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::NewDesignScreen &effect) const
{
    auto *blank = new SpecNode(u"vstack"_qs, QJsonObject{{u"spacing"_qs, 12}});
    m_targets.design.newScreen(blank, effect.name, u"Untitled"_qs);
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::ClearDesign &) const
{
    m_targets.design.clear();
}

void ConsoleEffectApplier::operator()(const ConsoleEffects::RenamedDesignFile &effect) const
{
    UISpecStore &store = m_targets.design;
    store.refreshAvailableSpecs(effect.projectRoot);
    if (store.currentFile() == effect.formerPath)
        store.openSpec(effect.newPath);
}
