/*
 * Turns a list of spec entries into flow map cards. The public loader sorts a copy of the list and
 * hands each entry to a file-local reader, which resolves, reads, parses and checks it before
 * building its tree. An entry that fails a check yields no card and no message, so the result can
 * be shorter than the list.
 */
#include "design/WireframeScreen.h"

#include "design/SpecNode.h"
#include "design/UISpecFiles.h"
#include "design/UISpecFormat.h"

#include <QFileInfo>

#include <algorithm>

namespace {

std::optional<WireframeScreen> readScreen(const QString &entry, const QString &projectFolder, QObject *owner)
{
    const QString path = UISpecFiles::specURL(entry, projectFolder).toLocalFile();
    if (QFileInfo(path).suffix().toLower() != u"json")
        return std::nullopt;
    const auto text = UISpecFormat::readUtf8File(path, projectFolder);
    if (!text)
        return std::nullopt;
    const auto object = UISpecFormat::parseSpecJSON(*text);
    if (!object || !UISpecFormat::looksLikeUISpec(*object))
        return std::nullopt;
    // Only "root" holds the tree here; other wrappers count as the tree itself.
    const QJsonValue root = object->value(u"root"_qs);
    const QJsonValue title = object->value(u"title"_qs);
    const QJsonObject tree = root.isObject() ? root.toObject() : *object;
    // A card too large to draw is left out like an unreadable one.
    if (UISpecFormat::sizeProblem(tree))
        return std::nullopt;
    WireframeScreen screen;
    screen.id = entry;
    screen.title = title.isString() ? title.toString() : entry;
    // Built only after the checks, so a rejected entry leaves no nodes with the owner; the targets
    // are then collected from this finished tree.
    screen.root = SpecNode::fromJSON(tree, owner);
    screen.targets = screen.root->navigationTargets();
    return screen;
}

} // namespace

QList<WireframeScreen> WireframeScreen::load(const QStringList &specs, const QString &projectFolder, QObject *owner)
{
    QStringList sorted = specs;
    std::sort(sorted.begin(), sorted.end());
    QList<WireframeScreen> screens;
    for (const QString &entry : sorted) {
        if (auto screen = readScreen(entry, projectFolder, owner))
            screens.append(*screen);
    }
    return screens;
}
