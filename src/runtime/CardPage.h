#pragma once

#include <QString>

// The two page layouts every console result card uses, and the escaping of
// text placed into them. Every function is pure apart from reading the
// current theme (and, for agentDisplayName, one setting) at the moment a page
// is built; style sheets and the height script come from the ":/cards"
// resources.

// A body that starts with this comment is shown without the card frame.
inline constexpr auto NoChromeMarker = "<!--vantle:nochrome-->";

// "&" first, then "<" and ">"; quote marks stay as they are (card text goes
// into element content, never into attribute values).
QString escapeHTML(const QString &text);

// Layout B: head, theme block, shared card style sheet, `body` as given, the
// height script. `body` is HTML; callers escape the text they put in it.
QString cardPage(const QString &body);
// The same with an explicit theme block (tests, previews of other themes).
QString cardPage(const QString &body, const QString &themeBlock);

// Layout A: "$ " and the command over the output in a preformatted block,
// with the error look when the output reads like the command's own failure.
QString commandCard(const QString &command, const QString &output);
QString commandCard(const QString &command, const QString &output, const QString &themeBlock);
// True when commandCard would use the error look for this output.
bool commandCardShowsError(const QString &command, const QString &output);

// "settings.agent.name" trimmed, or "agent" when missing or empty.
QString agentDisplayName();

// The card of a command whose handler is not part of this build yet.
QString notAvailablePage(const QString &command);

// The plain text of a card page: head, style and script contents go (also an
// element left open), line-ending tags become line breaks, other tags go,
// character references are decoded once (HtmlEntities::decoded),
// runs of three or more line breaks become two, and the ends are trimmed.
QString plainTextFromHTML(const QString &html);

// The fixed style sheets and the height script, as shipped in the resources.
QString cardPageStyleSheet();
QString commandCardStyleSheet();
QString cardHeightScript();
