#pragma once

#include <QList>
#include <QSet>
#include <QString>

// One language of the source editor: the tree-sitter grammar that colours it
// (none: shown as plain text) and the names that identify its files, both
// extensions and whole file names.
struct SourceLanguage
{
    QString name;
    QString grammar;
    QSet<QString> fileNames;
};

// The ordered languages of the source editor. A file takes the first
// language whose names hold its lower-cased extension, its name as written,
// or its lower-cased name; otherwise the default, plain text.
class SourceLanguageCatalog
{
public:
    static const QList<SourceLanguage> &languages();
    static const SourceLanguage &plainText();
    static const SourceLanguage &languageFor(const QString &path);
};
