/*
 * Colours the text of menu entries marked destructive. The mark is a dynamic property on the
 * action, set when the entry is made and read each time the entry's style option is filled.
 */
#include "design-screen/SpecMenu.h"

#include "theme/Color.h"

#include <QAction>
#include <QStyleOptionMenuItem>

namespace {
const char *const destructiveProperty = "destructive";
} // namespace

const QColor SpecMenu::destructiveColor = *Color::fromName(QStringLiteral("red"));

SpecMenu::SpecMenu(QWidget *parent) : QMenu(parent) {}

void SpecMenu::markDestructive(QAction *action, bool destructive)
{
    action->setProperty(destructiveProperty, destructive);
}

bool SpecMenu::isDestructive(const QAction *action)
{
    // An unmarked action has no such property, and the invalid variant reads as false.
    return action && action->property(destructiveProperty).toBool();
}

void SpecMenu::initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const
{
    // The base goes first: it fills in the palette that is changed below.
    QMenu::initStyleOption(option, action);
    // A disabled entry keeps its usual disabled colour.
    if (!isDestructive(action) || !action->isEnabled())
        return;
    // Every role a style may draw an entry's text with; the highlighted
    // entry keeps the highlight's own text colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText})
            option->palette.setColor(group, role, destructiveColor);
    }
}
