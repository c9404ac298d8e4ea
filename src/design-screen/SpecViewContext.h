#pragma once

#include <QColor>
#include <QJsonValue>
#include <QString>

#include <optional>

class ImageFileCache;
class SpecNode;
class SpecState;
class UISpecStore;

// What an element view is built from: its node, the screen's preview state,
// the design store (edit mode, selection) and the pictures of project files.
struct SpecViewContext {
    static const QColor green;
    static const QColor orange;

    const SpecNode &node;
    SpecState &state;
    UISpecStore &store;
    ImageFileCache &images;

    QJsonValue prop(const char *key) const;
    std::optional<QString> text(const char *key) const;
    // "color", else the fallback.
    QColor color(const QColor &fallback = green) const;
    // "spacing" as a length, else 10.
    int spacing() const;
};
