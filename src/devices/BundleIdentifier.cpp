/*
 * Loads the app's Info.plist as bytes, lets libplist parse them and copies one string out of the
 * tree. A failure at any step gives the same empty result, so callers cannot tell a missing file
 * from a malformed one.
 */
#include "devices/BundleIdentifier.h"

#include "project/ProjectFileReader.h"

#include <QFile>

#include <plist/plist.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace {

struct PlistFree
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

} // namespace

std::optional<QString> readBundleIdentifier(const QString &appPath)
{
    // Built from a project: a FIFO or device under the name is refused at once.
    const ProjectFileReader::Result read = ProjectFileReader::userChosen(ProjectFileReader::Kind::SmallText)
                                               .read(appPath + QStringLiteral("/Info.plist"));
    if (!read.ok())
        return std::nullopt;
    const QByteArray &bytes = read.bytes;
    // libplist takes a 32-bit length, so a larger size would be cut short by the cast below.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<uint32_t>::max())
        return std::nullopt;

    plist_t parsed = nullptr;
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &parsed);
    const PlistPtr root(parsed);
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT)
        return std::nullopt;
    // The item still belongs to the tree and is freed with `root`.
    const plist_t identifier = plist_dict_get_item(root.get(), "CFBundleIdentifier");
    if (!identifier || plist_get_node_type(identifier) != PLIST_STRING)
        return std::nullopt;
    // libplist allocates this copy, so it is freed here once QString has its own.
    char *text = nullptr;
    plist_get_string_val(identifier, &text);
    if (!text)
        return std::nullopt;
    const QString value = QString::fromUtf8(text);
    std::free(text);
    return value;
}
