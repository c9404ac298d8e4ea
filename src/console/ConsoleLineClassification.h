#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The sorting of console lines before anything runs: the console's own
// command words, the tests that tell a command from a request for the agent,
// the tidying of dictated command lines and the typo hint. Pure functions of
// the text; safe on any thread.

// The 67-entry table ("clear" twice), in its order.
const QStringList &consoleCommandWordTable();
// The 66 distinct words, in table order (the order typo hints walk).
const QStringList &consoleCommandWordList();
const QSet<QString> &consoleCommandWords();
// Command words whose lines never go to the router.
const QSet<QString> &directCommandWords();
bool isConsoleCommandWord(const QString &word); // compares the lower-cased word
const QStringList &agentRunPrefixes();

// Spaces, tabs and the other horizontal white space; never line ends.
bool isBlankChar(QChar c);
QString trimBlanks(const QString &text);
// The pieces between U+0020 characters, empty pieces dropped.
QStringList consoleWords(const QString &text);

bool looksLikeNaturalLanguage(const QString &line);
QString dictationDashWords(const QString &line);
QString normalizeCommandLine(const QString &line);
bool isKnownCommandLine(const QString &line);
bool isAgentPromptLine(const QString &line);
bool isShellCommandLine(const QString &line);
bool isQuickCommandLine(const QString &line);

std::optional<QString> closestCommandName(const QString &word);
// Optimal string alignment distance over grapheme clusters.
int editDistance(const QString &a, const QString &b);
int commonPrefixLength(const QString &a, const QString &b);
