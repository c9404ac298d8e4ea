#pragma once

#include "runtime/ConsoleEffect.h"

#include <QList>

class AppRouter;
class CrashReporter;
class MarketplaceStore;
class ServerStore;
class UISpecStore;

// The window's half of the console boundary: applies the effects of a
// console reply to the stores and the router they name, in order, on the
// window's thread when the reply arrives.
class ConsoleEffectApplier
{
public:
    struct Targets
    {
        AppRouter &router;
        MarketplaceStore &marketplaces;
        CrashReporter &crashes;
        ServerStore &server;
        UISpecStore &design;
    };

    // Window thread only, like the targets.
    explicit ConsoleEffectApplier(Targets targets);

    void apply(const QList<ConsoleEffect> &effects) const;

    void operator()(const ConsoleEffects::ShowTab &effect) const;
    void operator()(const ConsoleEffects::InstallPlugin &effect) const;
    void operator()(const ConsoleEffects::ReviewBugReport &effect) const;
    void operator()(const ConsoleEffects::RegisterMarketplace &effect) const;
    void operator()(const ConsoleEffects::DismissCrash &effect) const;
    void operator()(const ConsoleEffects::SetPreviewAddress &effect) const;
    void operator()(const ConsoleEffects::ShowDesign &effect) const;
    void operator()(const ConsoleEffects::NewDesignScreen &effect) const;
    void operator()(const ConsoleEffects::ClearDesign &effect) const;
    void operator()(const ConsoleEffects::RenamedDesignFile &effect) const;

private:
    Targets m_targets;
};
