#pragma once

#include <QString>

// One usage example of a help entry: a command line and a short note on it.
struct HelpExample
{
    QString cmd;
    QString note;

    friend bool operator==(const HelpExample &, const HelpExample &) = default;
};
