#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Where to look for the GitHub command-line tool: fixed places first, then
// the user's login shell. Tests give their own places and shell.
struct GhSearch
{
    QStringList places;
    // Asked with "-lc" "command -v gh"; empty asks no shell.
    QString loginShell;

    // The usual install places, then zsh when installed, else $SHELL, else /bin/sh.
    static GhSearch standard();
};

// The first executable place, else what the login shell names. Blocking (it
// may start a shell): call it from a worker.
std::optional<QString> findGhExecutable(const GhSearch &search = GhSearch::standard());
