#pragma once

#include <QList>
#include <QString>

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
};
