/*
 * Builds the fixed palette of elements, pairing each label and icon with a function that makes a
 * node with starting attributes. The list is built on the first call of all and shared from then
 * on, so an entry's id holds for the run, while each call of a maker gives a separate node.
 */
#include "design/SpecElement.h"

#include "design/SpecNode.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

SpecElement entry(const char *label, const char *icon, const char *type, const QJsonObject &props)
{
    const QString kind = QString::fromUtf8(type);
    // The lambda captures kind and props by value, since both locals are gone when it runs. The
    // node is made without a parent, so it belongs to the caller until a parent takes it. The id
    // is random and differs from run to run.
    return {QUuid::createUuid(), QString::fromUtf8(label), QString::fromUtf8(icon),
            [kind, props] { return new SpecNode(kind, props); }};
}

QJsonObject menuItem(const char *label, const char *icon, bool destructive = false)
{
    QJsonObject item{{u"label"_qs, QString::fromUtf8(label)}, {u"icon"_qs, QString::fromUtf8(icon)}};
    // The key is written for destructive items alone; ordinary ones lack it rather than hold
    // false.
    if (destructive)
        item.insert(u"destructive"_qs, true);
    return item;
}

QList<SpecElement> makePalette()
{
    // The third argument becomes the node's type and the braces its attributes; divider and spacer
    // start with none. Both menu entries make the type "menu" and differ in their attributes, the
    // floating one by its style and its x and y offsets.
    return {
        entry("Text", "textformat", "text", {{u"text"_qs, u"Text"_qs}, {u"font"_qs, u"body"_qs}}),
        entry("Button", "capsule", "button",
              {{u"label"_qs, u"Button"_qs},
               {u"style"_qs, u"filled"_qs},
               {u"action"_qs, QJsonObject{{u"type"_qs, u"alert"_qs}, {u"message"_qs, u"Tapped"_qs}}}}),
        entry("Image", "photo", "image", {{u"systemName"_qs, u"star.fill"_qs}, {u"size"_qs, 28}}),
        entry("Text Field", "character.cursor.ibeam", "textfield",
              {{u"placeholder"_qs, u"Enter\u2026"_qs}, {u"key"_qs, u"field"_qs}}),
        entry("Toggle", "switch.2", "toggle", {{u"label"_qs, u"Toggle"_qs}, {u"key"_qs, u"on"_qs}}),
        entry("Link", "link", "link", {{u"label"_qs, u"Link"_qs}, {u"url"_qs, u"https://"_qs}}),
        entry("Divider", "minus", "divider", {}),
        entry("Spacer", "arrow.up.and.down", "spacer", {}),
        entry("VStack", "rectangle.split.1x2", "vstack", {{u"spacing"_qs, 10}}),
        entry("HStack", "rectangle.split.2x1", "hstack", {{u"spacing"_qs, 10}}),
        entry("Card", "rectangle.portrait", "card", {{u"padding"_qs, 16}, {u"corner"_qs, 12}, {u"spacing"_qs, 10}}),
        entry("Menu Button", "ellipsis.circle", "menu",
              {{u"label"_qs, u"Options"_qs},
               {u"icon"_qs, u"ellipsis.circle"_qs},
               {u"color"_qs, u"green"_qs},
               {u"items"_qs, QJsonArray{menuItem("Share", "square.and.arrow.up"), menuItem("Delete", "trash", true)}}}),
        entry("Floating Menu", "circle.grid.2x2", "menu",
              {{u"style"_qs, u"floating"_qs},
               {u"icon"_qs, u"ellipsis"_qs},
               {u"x"_qs, 130},
               {u"y"_qs, -300},
               {u"items"_qs, QJsonArray{menuItem("New chat", "square.and.pencil"), menuItem("Settings", "gearshape"),
                                        menuItem("Log out", "arrow.right.square", true)}}}),
    };
}

} // namespace

const QList<SpecElement> &SpecElement::all()
{
    // Callers may keep the reference, as the list lives until the program ends.
    static const QList<SpecElement> palette = makePalette();
    return palette;
}
