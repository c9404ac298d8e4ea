#include "diagnostics/HelpEntry.h"

#include "diagnostics/HelpCatalogue.h"

const QList<HelpEntry> &HelpEntry::all()
{
    // A function-local static: the first reader builds it, concurrent first readers wait.
    static const QList<HelpEntry> catalogue = buildHelpCatalogue();
    return catalogue;
}

std::optional<HelpEntry> HelpEntry::find(const QString &name, const QList<HelpEntry> &extra)
{
    const QString id = name.toLower();
    for (const QList<HelpEntry> *list : {&all(), &extra}) {
        for (const HelpEntry &entry : *list) {
            if (entry.id == id)
                return entry;
        }
    }
    return std::nullopt;
}
