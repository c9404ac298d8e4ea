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
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression manyBreaks(QStringLiteral("\\n{3,}"));
    QString text = html;
    text.replace(lineEnds, QStringLiteral("\n"));
    text.remove(tags);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(manyBreaks, QStringLiteral("\n\n"));
    return text.trimmed();
}
