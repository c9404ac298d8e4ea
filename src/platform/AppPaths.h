#pragma once

#include <QString>

// The folders the program reads and writes, worked out once at start-up from
// Qt's standard locations. Nothing follows a later change of HOME: the program
// never changes its own environment, and tests point these roots at a
// temporary folder through overrideForTesting().
class AppPaths
{
public:
    // The user's Documents folder ("Documents" in the platform's sense).
    static QString documentsDir();
    // Per-application data (Application Support): the secret fallback, caches.
    static QString appDataDir();
    // Where the settings suites live, one INI file per suite.
    static QString configDir();
    // Per-user cache (working files such as tool output and build products).
    static QString cacheDir();
    // The program's own inbox, in its data folder: where a file handed over
    // for the program to keep is put. Not created here.
    static QString inboxDir();
    // The user's real home folder, as it was when the program started.
    static QString homeDir();
    // The folder of bundled resources: VANTLE_RESOURCES_DIR when set, else the
    // share folder next to the executable, else the source tree's resources/.
    static QString resourcesDir();

    // Points every root at a fresh folder under `root` (tests only).
    static void overrideForTesting(const QString &root);
};
