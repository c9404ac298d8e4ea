#include "conversation-model/TurnOutput.h"

#include <QRegularExpression>

bool TurnOutput::isClearScreen(const QString &output)
{
    return output == QLatin1String(ClearScreen);
}

QStringList TurnOutput::records(const QString &output)
{
    return output.split(RecordSeparator);
}

QString TurnOutput::plainTextFromHTML(const QString &html)
{
    static const QRegularExpression lineEnds(QStringLiteral("<br\\s*/?>|</p>|</li>|</div>"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
    // A card page carries the theme's style sheet and its scripts: they are not text.
    static const QRegularExpression invisible(QStringLiteral("<(style|script|head)\\b[^>]*>.*?</\\1\\s*>"),
                                              QRegularExpression::CaseInsensitiveOption
                                                  | QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption);
    QString text = html;
    text.remove(invisible);
    text.replace(lineEnds, QStringLiteral("\n"));
    text.remove(tags);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&")); // last, so "&amp;quot;" stays "&quot;"
    text.replace(manyBreaks, QStringLiteral("\n\n"));
    return text.trimmed();
}
