#pragma once

#include <QString>

// Character references of HTML and XML text as plain text reads them.
namespace HtmlEntities {

// Decodes in one pass, so "&amp;lt;" reads "&lt;": the named references
// &amp; &lt; &gt; &quot; &apos; and &nbsp; (a plain space), and numeric
// ones (&#39; &#x27;) of any Unicode scalar but NUL. Anything else, an
// unknown name or a reference without its ";", stays as written.
QString decoded(const QString &text);

// Text for element content: "&" first, then "<" and ">"; quote marks stay as
// they are, so the result does not go into attribute values.
QString escaped(const QString &text);

} // namespace HtmlEntities
