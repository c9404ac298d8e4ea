#pragma once

#include "diagnostics/HelpEntry.h"

#include <QList>
#include <QString>

#include <optional>

// The help page: an index of entries grouped under headings and one hidden
// detail block per entry, opened in place by the page's own script. Pure
// apart from reading the current theme's CSS block; any thread.
class HelpPage
{
public:
    // The complete document for `entries`, opened on `focus` (lower-cased,
    // exact id match) when given and present, else on the index. Entries
    // whose id is not a safe id are left out (and logged): ids go into
    // element ids and click handlers as they stand.
    static QString html(const QList<HelpEntry> &entries, const std::optional<QString> &focus = std::nullopt);
    // The same with an explicit theme block (tests, previews of other themes).
    static QString html(const QList<HelpEntry> &entries, const std::optional<QString> &focus,
                        const QString &themeBlock);
    // Head, theme block, style sheet, `body`, the script ending in `startCall`.
    static QString document(const QString &body, const QString &startCall, const QString &themeBlock);

    // Only lower-case letters, digits, ".", "_" and "-", at least one.
    static bool isSafeId(const QString &id);
    // `entries` without those of an unsafe id; each one dropped is logged.
    static QList<HelpEntry> withSafeIds(const QList<HelpEntry> &entries);
};
