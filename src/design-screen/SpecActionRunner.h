#pragma once

#include <QJsonValue>
#include <QUrl>

#include <optional>

class SpecState;
class UISpecStore;

// Runs the action of a button or menu entry in a rendered screen: alerts,
// values set into the preview state, links opened outside (through the
// desktop's URL handlers) and jumps to another screen of the project or to a
// new one made from a built-in template.
class SpecActionRunner
{
public:
    static void run(const QJsonValue &action, SpecState &state, UISpecStore &store);
    // The URL of link text when it parses and its scheme is http, https or
    // mailto; anything else is never opened.
    static std::optional<QUrl> openableURL(const QJsonValue &text);
    static void openURL(const QJsonValue &text);
};
