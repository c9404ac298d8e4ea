#pragma once

#include <QString>

#include <functional>
#include <optional>

// How a name typed into the editor's "Save As" prompt becomes the file of the
// copy: in the folder of the file being edited, keeping that file's extension
// when the name has none, and never over an existing file or folder.
namespace SaveAsRules {

inline constexpr auto UnusableName = "That filename can't be used.";
inline constexpr auto AlreadyExistsSuffix = " already exists. Pick another name.";

// The copy's path; none for an empty name, one with a slash, "." or "..".
std::optional<QString> saveAsTarget(const QString &name, const QString &current);

// Ends in exactly one call: onError with the message, or onSave with the path.
void validateSaveAs(const QString &name, const QString &current, const std::function<void(const QString &)> &onError,
                    const std::function<void(const QString &)> &onSave);

} // namespace SaveAsRules
