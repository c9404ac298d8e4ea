#include "workspace/CodeLang.h"

#include <QFileInfo>
#include <QHash>

CodeLang codeLangForExtension(const QString &extension)
{
    static const QHash<QString, CodeLang> byExtension = {
        {QStringLiteral("py"), CodeLang::python},         {QStringLiteral("js"), CodeLang::javascript},
        {QStringLiteral("jsx"), CodeLang::javascript},    {QStringLiteral("ts"), CodeLang::javascript},
        {QStringLiteral("tsx"), CodeLang::javascript},    {QStringLiteral("mjs"), CodeLang::javascript},
        {QStringLiteral("swift"), CodeLang::swift},       {QStringLiteral("html"), CodeLang::html},
        {QStringLiteral("htm"), CodeLang::html},          {QStringLiteral("css"), CodeLang::css},
        {QStringLiteral("json"), CodeLang::json},         {QStringLiteral("md"), CodeLang::markdown},
        {QStringLiteral("markdown"), CodeLang::markdown},
    };
    return byExtension.value(extension.toLower(), CodeLang::plain);
}

CodeLang codeLangForPath(const QString &path)
{
    return codeLangForExtension(QFileInfo(path).suffix());
}
