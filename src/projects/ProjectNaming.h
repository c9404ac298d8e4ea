#pragma once

#include <QString>

// How project names become identifiers: Unicode letters, marks and digits of
// any script count as alphanumeric; nothing is transliterated.
namespace ProjectNaming {

bool isAlphanumeric(char32_t scalar);
// The alphanumeric scalars of the text, in order.
QString alphanumericOnly(const QString &text);
// Alphanumeric scalars kept, every run of others one "-", none at either end.
QString slug(const QString &text);

} // namespace ProjectNaming
