/*
 * Fills a tool button's menu from the element palette and passes the chosen element's node maker
 * to the pick action. The entries are built once, in the constructor; applyTheme then colours the
 * button and gives the entries their icons, and runs again whenever the appearance or the compact
 * mode changes. Clicking the button opens the menu below it.
 */
#include "design-screen/AddElementMenu.h"

#include "chrome/SymbolIcons.h"
#include "design-screen/SpecTextFonts.h"
#include "design/SpecElement.h"
#include "theme/Color.h"

#include <QMenu>

AddElementMenu::AddElementMenu(ThemeStore &theme, const QString &label, PickAction onPick, QWidget *parent)
    : QToolButton(parent)
    , m_theme(theme)
    , m_onPick(std::move(onPick))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("addElementMenu"));
    setText(label);
    setAccessibleName(label);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFont(SpecTextFonts::font(SpecTextStyle::caption, SpecFontWeight::bold));
    setCursor(Qt::PointingHandCursor);
    m_menu->setObjectName(QStringLiteral("addElementEntries"));
    // The entries must exist before applyTheme, which sets their icons.
    buildMenu();
    applyTheme();
    // The menu opens on a click, not on the press, so a press on the button
    // can still become a drag of the bar that holds it.
    connect(this, &QToolButton::clicked, this, &AddElementMenu::openMenu);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &AddElementMenu::applyTheme);
}

void AddElementMenu::buildMenu()
{
    // The order matters: applyTheme matches entries to palette elements by index, so an extra
    // entry or separator in between would shift the icons.
    for (const SpecElement &element : SpecElement::all()) {
        QAction *entry = m_menu->addAction(element.label);
        entry->setData(element.id);
        const NodeMaker make = element.make;
        connect(entry, &QAction::triggered, this, [this, make] {
            // An empty pick action is allowed; calling an empty std::function would throw.
            if (m_onPick)
                m_onPick(make);
        });
    }
}

void AddElementMenu::setCompact(bool compact)
{
    // Set before applyTheme, which picks the side padding from it: 4 when compact, otherwise 10.
    m_compact = compact;
    setToolButtonStyle(compact ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    applyTheme();
}

void AddElementMenu::applyTheme()
{
    const QColor accent = Color::fromHex(m_theme.palette().accent);
    const QColor fill = Color::withOpacity(accent, FillOpacity);
    setIcon(SymbolIcons::icon(QStringLiteral("plus"), accent, iconSize().height()));
    setStyleSheet(QStringLiteral("QToolButton { background: rgba(%1, %2, %3, %4); color: %5; border: none;"
                                 " border-radius: %6px; padding: %7px %8px; }")
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue())
                      .arg(fill.alphaF())
                      .arg(accent.name())
                      .arg(CornerRadius)
                      .arg(VerticalPadding)
                      .arg(m_compact ? CompactHorizontalPadding : HorizontalPadding));

    const QColor entryInk = m_menu->palette().color(QPalette::WindowText);
    const QList<QAction *> entries = m_menu->actions();
    const QList<SpecElement> &palette = SpecElement::all();
    // Bounded by both lists, so a difference in length leaves entries without a new icon instead
    // of reading past the end.
    for (int i = 0; i < entries.size() && i < palette.size(); ++i)
        entries[i]->setIcon(SymbolIcons::icon(palette[i].icon, entryInk, EntryIconSize));
}

void AddElementMenu::openMenu()
{
    // popup returns at once, unlike exec, so the pick arrives later through the entry's triggered
    // signal.
    m_menu->popup(mapToGlobal(rect().bottomLeft()));
}
