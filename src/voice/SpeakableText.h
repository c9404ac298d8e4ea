#pragma once

#include <QString>

#include <optional>

// Turns a reply's markdown or an HTML card into plain sentences a speech
// synthesiser can read without reading out markup, code, links or paths.
// Pure functions: any thread. Lengths and positions are in user-perceived
// characters (grapheme clusters).
QString speakableText(const QString &text, std::optional<int> maxCharacters = std::nullopt);
QString speakableTextFromHTML(const QString &html, std::optional<int> maxCharacters = std::nullopt);
// Cuts at the last sentence end within the limit, else at the last blank
// (adding "…"), else hard.
QString truncateForSpeech(const QString &text, std::optional<int> maxCharacters);
// The grapheme position of the last occurrence of `character`, or none.
std::optional<int> lastIndexOfCharacter(const QString &text, const QString &character);
