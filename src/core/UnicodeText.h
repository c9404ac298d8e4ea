#pragma once

// Classes of Unicode scalars that names and identifiers are made of.
namespace UnicodeText {

// Letters, marks and numbers of any script (general categories L, M and N).
bool isLetterMarkOrNumber(char32_t scalar);

} // namespace UnicodeText
