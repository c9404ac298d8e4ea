#pragma once

#include <QString>

// Builders of the console's HTML result cards and their way back to text.
// Pure functions of their arguments (and the current theme); any thread.

// "&" first, then "<" and ">"; quotes stay as they are.
QString escapeHTML(const QString &text);

// The page of one command and its output: a "$ command" header over the
// output in a preformatted block that takes the error look when the output
// reads like a failure of that command.
QString commandCard(const QString &command, const QString &output);
// Whether commandCard shows this output in the error look.
bool commandCardShowsError(const QString &command, const QString &output);

// The plain text of a console result: a card page loses its markup, any
// other result comes back unchanged.
QString htmlToPlainText(const QString &result);

inline constexpr auto HtmlResultMarker = "@@HTML@@";
