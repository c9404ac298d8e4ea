/*
 * Builds the text of the screen listing in three parts: the recognized specs, the remaining JSON
 * files with a reason for each, and the usage line. The spec finder supplies the first part. For
 * the second, a wider search collects the files by suffix, drops those that read and parse as
 * specs, and asks specFileStatus() about the rest. Nothing is cached, so each call reads the files
 * again, and both parts are sorted to keep the output independent of the order of discovery.
 */
#include "console/ScreenSpecListing.h"

#include "core/Graphemes.h"
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"
#include "project/ProjectListing.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

namespace {

const QString UsageLine = QStringLiteral("Load:  ui <file>   ·   New:  ui new <name>   ·   Rename:  ui rename <old> "
                                         "<new>   ·   Both:  ui both <name> <description>");

// A file that can't be read or parsed counts as no spec here. That puts it among the other files,
// where specFileStatus() names the reason.
bool isSpecFile(const QUrl &file, const QString &projectRoot)
{
    const auto text = UISpecFormat::readUtf8File(file.toLocalFile(), projectRoot);
    if (!text)
        return false;
    const auto object = UISpecFormat::parseSpecJSON(*text);
    return object && UISpecFormat::looksLikeUISpec(*object);
}

// Usage logs are the runtime's and db.json holds the database profiles:
// neither is a screen the user is looking for.
bool isListedAsOther(const QString &relative)
{
    // The log folder is matched at any depth, db.json only as the whole relative path:
    // "data/db.json" is still listed.
    return !relative.contains(u"usage_logs/") && relative != u"db.json";
}

} // namespace

namespace ScreenSpecListing {

QString listScreenSpecs(const QString &projectRoot)
{
    QStringList specs;
    for (const QUrl &file : UISpecFiles::findUISpecFiles(projectRoot))
        specs.append(UISpecFiles::specRelativePath(file, projectRoot));
    std::sort(specs.begin(), specs.end());
    QStringList lines;
    if (specs.isEmpty()) {
        lines.append(QStringLiteral("No recognized screen specs found in the project."));
    } else {
        lines.append(u"Screens ("_qs + QString::number(specs.size()) + u"):"_qs);
        for (const QString &path : specs)
            lines.append(u"  ✓ "_qs + path);
    }

    QList<std::pair<QString, QString>> others;
    for (const QUrl &file : findJSONFiles(projectRoot)) {
        // This check reads the file once and specFileStatus() reads it again, so "✓ spec" can turn
        // up in this list only if the two readings differ.
        if (isSpecFile(file, projectRoot))
            continue;
        const QString relative = UISpecFiles::specRelativePath(file, projectRoot);
        if (isListedAsOther(relative))
            others.append({relative, specFileStatus(file, projectRoot)});
    }
    if (!others.isEmpty()) {
        std::sort(others.begin(), others.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        lines.append(QString());
        lines.append(QStringLiteral("Other .json (not specs):"));
        for (const auto &[path, status] : others)
            lines.append(u"  "_qs + path + u"  —  "_qs + status);
    }
    lines.append(QString());
    lines.append(UsageLine);
    return lines.join(u'\n');
}

QList<QUrl> findJSONFiles(const QString &folder)
{
    QList<QUrl> files;
    for (const QUrl &file : listFilesOutsideExcludedFolders(folder)) {
        // Only the part after the last dot counts, in any letter case: "a.b.JSON" is taken,
        // "a.json.bak" is not.
        if (QFileInfo(file.toLocalFile()).suffix().toLower() == u"json")
            files.append(file);
    }
    return files;
}

// The checks run from the outside in, and the first that fails gives the answer: reading, then
// parsing, then the look of a spec. A new read outcome without a case of its own falls to "can't
// read file".
QString specFileStatus(const QUrl &file, const QString &projectRoot)
{
    const ProjectFileReader::TextResult read = UISpecFormat::readSpecText(file.toLocalFile(), projectRoot);
    switch (read.outcome) {
    case ProjectFileReader::Outcome::Read:
        break;
    case ProjectFileReader::Outcome::TooLarge:
        return QStringLiteral("✗ too large to open here");
    case ProjectFileReader::Outcome::NotAFile:
        return QStringLiteral("✗ not a regular file");
    case ProjectFileReader::Outcome::OutsideProject:
        return QStringLiteral("✗ link leads outside the project");
    default:
        return QStringLiteral("✗ can't read file");
    }
    // Only the Read outcome gets past the switch, and the text is dereferenced on the strength of
    // that.
    const std::optional<QString> text = read.text;
    const auto object = UISpecFormat::parseSpecJSON(*text);
    // Trimmed first so that leading blank lines don't use up the 24 characters, and cut by
    // graphemes so that a joined character isn't split. The "…" is added to short texts too: a
    // file holding just hello gives “hello…”.
    if (!object)
        return u"✗ not valid JSON (starts: “"_qs + graphemeLeft(text->trimmed(), 24) + u"…”)"_qs;
    if (UISpecFormat::looksLikeUISpec(*object))
        return QStringLiteral("✓ spec");
    // The top-level keys show the user what the file holds instead: {"b":1,"a":2} ends in "(keys:
    // a, b)".
    QStringList keys = object->keys();
    std::sort(keys.begin(), keys.end());
    return u"✗ JSON but no UI node (keys: "_qs + keys.join(u", "_qs) + u')';
}

} // namespace ScreenSpecListing
