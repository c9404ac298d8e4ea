#pragma once

#include "diagnostics/HelpExample.h"

#include <QList>
#include <QString>

#include <optional>

// One topic of a help page: the built-in catalogue, the agent runtime's tool
// list and the slash-command table all describe themselves with these.
struct HelpEntry
{
    QString id; // lower case; the lookup key and the detail block's id suffix
    QString label;
    QString group;
    QString summary;
    QString details; // may hold line breaks
    QList<HelpExample> examples;

    friend bool operator==(const HelpEntry &, const HelpEntry &) = default;

    // The built-in catalogue of 32 entries, built once on first use.
    static const QList<HelpEntry> &all();
    // The first entry of all() followed by `extra` whose id equals `name` in
    // lower case (no trimming, no prefix match).
    static std::optional<HelpEntry> find(const QString &name, const QList<HelpEntry> &extra = {});
};
