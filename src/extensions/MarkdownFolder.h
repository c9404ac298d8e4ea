#pragma once

#include "extensions/FrontMatterText.h"

#include <QList>
#include <QString>

#include <algorithm>
#include <optional>

// The markdown files of one folder below a project root, as the role and
// skill stores list them: names ending in ".md" (letter case counts), not
// hidden, not a readme in any letter case. Only regular files are read, and
// only when no folder on the way is a link: a FIFO named "x.md" would block
// the reader, and a link could pull in a file from outside the project.
class MarkdownFolder
{
public:
    struct Entry
    {
        QString fileName;
        QString text;
    };

    // Entries in listing order (by file name); files that are no valid UTF-8 are left out.
    static QList<Entry> read(const QString &projectRoot, const QString &folder);
    static bool isListedName(const QString &fileName);

    // The records of the entries, each `Record::parse(text, fileName)`, in
    // the order of sortByName.
    template<typename Record>
    static QList<Record> readRecords(const QString &projectRoot, const QString &folder)
    {
        QList<Record> records;
        for (const Entry &entry : read(projectRoot, folder))
            records.append(Record::parse(entry.text, entry.fileName));
        sortByName(records);
        return records;
    }

    // Ascending by FrontMatterText::sortKey of the name; equal names keep their order.
    template<typename Record>
    static void sortByName(QList<Record> &records)
    {
        std::stable_sort(records.begin(), records.end(), [](const Record &a, const Record &b) {
            return FrontMatterText::sortKey(a.name) < FrontMatterText::sortKey(b.name);
        });
    }

    // The file a save writes: `existing` when given, else `named`. An
    // unsaved record's empty file name counts as none.
    static QString fileNameToSave(const std::optional<QString> &existing, const QString &named);
    // Write and remove folder/fileName below the project root, and only when
    // the file name is one plain name inside the folder.
    static void write(const QString &projectRoot, const QString &folder, const QString &fileName, const QString &text);
    static void remove(const QString &projectRoot, const QString &folder, const QString &fileName);
};
