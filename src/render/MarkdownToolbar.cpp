/*
 * Builds a row of formatting buttons from a static table and reports the chosen style through a
 * callback; it edits no text itself. The constructor walks the groups, makes a button or a menu
 * button per entry and puts dividers between groups. Symbol names are stored on the buttons and
 * menu actions as a property, so restyle can redraw icons from the current palette without the
 * table. It runs once after the row is built and again when the theme's appearance changes.
 */
#include "render/MarkdownToolbar.h"

#include "chrome/SymbolIcons.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace {
constexpr int ToolbarRowSpacing = 14;
constexpr int ToolbarGroupSpacing = 12;
constexpr int ToolbarHorizontalPadding = 10;
constexpr int ToolbarVerticalPadding = 6;

// Key of the dynamic property that carries a symbol name from makeControl to restyle; both must
// use the same key.
const char *const ToolbarSymbolProperty = "markdownSymbol";
} // namespace

// Entries read name, symbol, menu items, style. An entry has either a style, which makes it a
// plain button, or items with an empty style, which makes it a menu. The name also serves as
// object name, tool tip and key for control(), so renaming an entry affects lookups by name.
QList<QList<MarkdownToolbar::Control>> MarkdownToolbar::groups()
{
    using S = MarkdownStyle;
    const auto font = [](const char *title, const char *value) {
        return MenuItem{QString::fromUtf8(title), S::font(QString::fromUtf8(value)), {}};
    };
    const auto size = [](const char *title, const char *value) {
        return MenuItem{QString::fromUtf8(title), S::size(QString::fromUtf8(value)), {}};
    };
    // Unlike the other menu entries, colours carry a symbol, so restyle gives them an icon. An
    // empty value, the default that changes nothing, is marked by the crossed circle.
    const auto colour = [](const char *title, const char *value) {
        const QString hex = QString::fromUtf8(value);
        return MenuItem{QString::fromUtf8(title), S::color(hex),
                        hex.isEmpty() ? QStringLiteral("circle.slash") : QStringLiteral("circle.fill")};
    };
    const auto align = [](const char *title, const char *value) {
        return MenuItem{QString::fromUtf8(title), S::align(QString::fromUtf8(value)), {}};
    };
    return {
        {
            {QStringLiteral("Bold"), QStringLiteral("bold"), {}, S::bold()},
            {QStringLiteral("Italic"), QStringLiteral("italic"), {}, S::italic()},
            {QStringLiteral("Strikethrough"), QStringLiteral("strikethrough"), {}, S::strike()},
            {QStringLiteral("Code"), QStringLiteral("chevron.left.forwardslash.chevron.right"), {}, S::code()},
        },
        {
            {QStringLiteral("Heading"),
             QStringLiteral("textformat.size"),
             {{QStringLiteral("Heading 1"), S::heading(1), {}},
              {QStringLiteral("Heading 2"), S::heading(2), {}},
              {QStringLiteral("Heading 3"), S::heading(3), {}}},
             {}},
            {QStringLiteral("Bullet list"), QStringLiteral("list.bullet"), {}, S::bulletList()},
            {QStringLiteral("Numbered list"), QStringLiteral("list.number"), {}, S::numberList()},
            {QStringLiteral("Quote"), QStringLiteral("text.quote"), {}, S::quote()},
            {QStringLiteral("Link"), QStringLiteral("link"), {}, S::link()},
        },
        {
            {QStringLiteral("Font"),
             QStringLiteral("textformat"),
             {font("Default", ""), font("Serif", "Georgia, 'Times New Roman', serif"),
              font("Sans", "Helvetica, Arial, sans-serif"), font("Mono", "ui-monospace, Menlo, monospace"),
              font("Rounded", "'SF Pro Rounded', 'Avenir Next', sans-serif")},
             {}},
            {QStringLiteral("Size"),
             QStringLiteral("arrow.up.left.and.down.right.magnifyingglass"),
             {size("Default", ""), size("Small", "0.85em"), size("Large", "1.25em"), size("Huge", "1.6em")},
             {}},
            {QStringLiteral("Colour"),
             QStringLiteral("paintpalette"),
             {colour("Default", ""), colour("Red", "#d1342f"), colour("Orange", "#c2620a"), colour("Green", "#1a7f37"),
              colour("Blue", "#0a58ca"), colour("Purple", "#7a2fb0"), colour("Grey", "#6a737d")},
             {}},
            {QStringLiteral("Alignment"),
             QStringLiteral("text.alignleft"),
             {align("Left", "left"), align("Centre", "center"), align("Right", "right"), align("Justify", "justify")},
             {}},
        },
    };
}

MarkdownToolbar::MarkdownToolbar(ThemeStore &theme, Apply apply, QWidget *parent)
    : QWidget(parent)
    , m_theme(theme)
    , m_apply(std::move(apply))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("markdownToolbar"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // With both bars hidden and no frame, nothing takes height from the row, so the toolbar can be
    // fixed to the row's own height.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the row grow to the viewport when there is room; below the row's minimum width the area
    // scrolls instead.
    m_scroll->setWidgetResizable(true);
    // The toolbar paints the surface; the scrolling parts stay see-through.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto *rowWidget = new QWidget;
    rowWidget->setObjectName(QStringLiteral("markdownToolbarRow"));
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(ToolbarHorizontalPadding, ToolbarVerticalPadding, ToolbarHorizontalPadding,
                            ToolbarVerticalPadding);
    row->setSpacing(ToolbarRowSpacing);
    bool first = true;
    for (const QList<Control> &group : groups()) {
        // A divider goes in front of each group but the first, so three groups get two dividers.
        if (!first) {
            auto *divider = new QWidget(rowWidget);
            divider->setFixedSize(1, 18);
            // Has the plain widget paint the background that restyle gives it through a style
            // sheet.
            divider->setAttribute(Qt::WA_StyledBackground);
            m_dividers.append(divider);
            row->addWidget(divider, 0, Qt::AlignVCenter);
        }
        first = false;
        auto *groupRow = new QHBoxLayout;
        groupRow->setSpacing(ToolbarGroupSpacing);
        for (const Control &control : group)
            groupRow->addWidget(makeControl(control, rowWidget), 0, Qt::AlignVCenter);
        row->addLayout(groupRow);
    }
    // Takes up spare width, keeping the controls together on the left.
    row->addStretch(1);
    m_scroll->setWidget(rowWidget);
    // Read after the controls are in place, since the size hint comes from them.
    setFixedHeight(rowWidget->sizeHint().height());

    // Must come after the loops, because it walks the buttons and dividers they collected.
    restyle();
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &MarkdownToolbar::restyle);
}

// Makes the button, wires it to m_apply and records it in m_controls, where restyle and control()
// look for it. The order of calls is therefore the order of controls().
QToolButton *MarkdownToolbar::makeControl(const Control &control, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(control.name);
    button->setToolTip(control.name);
    button->setAccessibleName(control.name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(SymbolSize, SymbolSize));
    button->setProperty(ToolbarSymbolProperty, control.symbol);
    if (control.style) {
        // The style is captured by value because the table from groups() is a temporary that is
        // gone after construction. The menu actions below do the same.
        connect(button, &QToolButton::clicked, this, [this, style = *control.style] { m_apply(style); });
    } else {
        // The button is made the parent because setMenu does not take ownership; the menu then
        // goes away with its button.
        auto *menu = new QMenu(button);
        for (const MenuItem &item : control.items) {
            QAction *action = menu->addAction(item.title);
            action->setProperty(ToolbarSymbolProperty, item.symbol);
            connect(action, &QAction::triggered, this, [this, style = item.style] { m_apply(style); });
        }
        button->setMenu(menu);
        // Pressing the button opens the menu at once, so it needs no click handler of its own.
        button->setPopupMode(QToolButton::InstantPopup);
    }
    m_controls.append(button);
    return button;
}

// Compares tool tips exactly, including case, and returns null when no control has that name.
QToolButton *MarkdownToolbar::control(const QString &name) const
{
    for (QToolButton *button : m_controls) {
        if (button->toolTip() == name)
            return button;
    }
    return nullptr;
}

// Reads the palette afresh on each run and redraws what depends on it: accent icons on the
// buttons, smaller ones in the plain colour in the menus, and the dividers.
void MarkdownToolbar::restyle()
{
    const Palette palette = m_theme.palette();
    const QColor accent = Color::fromHex(palette.accent);
    const QColor plain = Color::fromHex(palette.plain);
    for (QToolButton *button : std::as_const(m_controls)) {
        button->setIcon(SymbolIcons::icon(button->property(ToolbarSymbolProperty).toString(), accent, SymbolSize));
        if (QMenu *menu = button->menu()) {
            for (QAction *action : menu->actions()) {
                const QString symbol = action->property(ToolbarSymbolProperty).toString();
                // Entries without a symbol, such as headings and fonts, stay text only.
                if (!symbol.isEmpty())
                    action->setIcon(SymbolIcons::icon(symbol, plain, 14));
            }
        }
    }
    // The transparent backgrounds let the surface filled in paintEvent show through, and the
    // hidden indicator keeps menu buttons as narrow as plain ones.
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 2px; background: transparent; }"
                                 " QToolButton::menu-indicator { image: none; width: 0; }"
                                 " QScrollArea, QScrollArea > QWidget, QWidget#markdownToolbarRow"
                                 " { background: transparent; }"));
    for (QWidget *divider : std::as_const(m_dividers))
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(palette.border));
    // The surface colour is looked up while painting, so a repaint is enough to pick up the new
    // palette.
    update();
}

void MarkdownToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Color::fromHex(m_theme.palette().surface));
}
