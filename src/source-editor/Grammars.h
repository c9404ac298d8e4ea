#pragma once

#include <QString>
#include <QStringList>

struct TSLanguage;

// The tree-sitter grammars of the shared grammar library, by name.
namespace Grammars {
// None for a name the library does not hold.
const TSLanguage *language(const QString &name);
QStringList names();
// The highlight query of a grammar (empty when it has none).
QString highlightQuery(const QString &name);
} // namespace Grammars
