#pragma once

#include <QString>

#include <optional>

// What the share dialog does with a text or a file, apart from its widgets.
// A file path may come from the agent ("@@SHARE@@ <file>"), so opening it with
// the default application is offered only for a plain document of the
// project: never a program, a script, a desktop entry or a file elsewhere.
class ShareActions
{
public:
    // Whether the file may be opened with its default application: a regular
    // file (after links are followed) inside `projectRoot`, without any
    // execute bit, whose name and content are not those of a program, a
    // script or a desktop entry.
    static bool canOpen(const QString &path, const QString &projectRoot);
    // Writes `text` as UTF-8 to `destination` atomically; the text the user
    // sees on failure, none on success.
    static std::optional<QString> saveText(const QString &text, const QString &destination);
    // Copies `source` to `destination` atomically; the error text on failure.
    static std::optional<QString> saveCopy(const QString &source, const QString &destination);
    // "<name>.txt" for a shared text.
    static constexpr auto TextFileName = "Shared text.txt";
};
