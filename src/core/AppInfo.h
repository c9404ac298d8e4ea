#pragma once

#include <QString>

// The program's version and build as the build system stamped them: the one
// source for "/version" and for crash reports.
class AppInfo
{
public:
    static QString version();
    static QString build();
    // "VantleAgent <version> (<build>)".
    static QString versionLine();
};
