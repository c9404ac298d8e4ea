#pragma once

#include "platform/AppPaths.h"

#include <QSet>
#include <QString>

// Copies the agent roles that ship with the program (the ".md" files of the
// "agent-roles" folder among its resources) into a project's
// ".vantle/agents/", once per role: the ledger ".vantle/seeded-agent-roles.txt"
// remembers every name ever seeded, so a role the user deletes never comes
// back while a role shipped later still arrives. Only missing files are
// created; nothing is ever overwritten, and nothing is written through a
// linked folder. Every failure is silent. Safe to run from any thread.
namespace AgentRoleSeeding {

inline constexpr auto ResourceFolder = "agent-roles";
inline constexpr auto RolesFolder = ".vantle/agents";
inline constexpr auto Ledger = ".vantle/seeded-agent-roles.txt";

// The ledger's names: split at every kind of line break, empty lines dropped,
// each line kept as it is.
QSet<QString> parseLedger(const QString &text);
// Sorted, joined by line feeds, no line feed after the last.
QString renderLedger(const QSet<QString> &names);

} // namespace AgentRoleSeeding

void seedBundledAgentRoles(const QString &projectRoot, const QString &resourcesDir = AppPaths::resourcesDir());
