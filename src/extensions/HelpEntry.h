#pragma once

#include "extensions/HelpExample.h"

#include <QList>
#include <QString>

// One topic of the help catalogue.
struct HelpEntry
{
    QString id;
    QString label;
    QString group;
    QString summary;
    QString details;
    QList<HelpExample> examples;

    friend bool operator==(const HelpEntry &, const HelpEntry &) = default;
};
