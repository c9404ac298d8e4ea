/*
 * Shows a list of commands as rows in a scroll area and emits selected with the command of the row
 * that is clicked. setMatches and present are independent: the first rebuilds the rows, the second
 * fades the menu in or out, and neither calls the other. Both return early when nothing has
 * changed. A change of appearance also rebuilds the rows, as their colours and fonts are fixed
 * when they are made. The rounded surface is painted on the viewport, beneath transparent rows.
 */
#include "conversation-screen/SlashCommandMenu.h"

#include "chrome/ClearLayout.h"
#include "chrome/CssRgba.h"
#include "chrome/SymbolIcons.h"
#include "chrome/Transition.h"
#include "core/AssignIfChanged.h"
#include "theme/Color.h"
#include "theme/ThemeStore.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Sets the alpha outright, whatever the parsed colour had.
QColor themeColor(const QString &hex, double opacity = 1.0)
{
    QColor color = Color::fromHex(hex);
    color.setAlphaF(float(opacity));
    return color;
}

QLabel *passiveLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The row button takes every click.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SlashCommandMenu::SlashCommandMenu(ThemeStore &theme, LaterPass &later, QWidget *parent)
    : QScrollArea(parent)
    , m_theme(theme)
    , m_later(later)
    , m_content(new QWidget)
    , m_stack(new QVBoxLayout(m_content))
{
    setObjectName(QStringLiteral("slashMenu"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    m_content->setObjectName(QStringLiteral("slashContent"));
    setWidget(m_content);
    // The rounded surface under the rows is painted on the viewport; the
    // scroll area would fill its content over it.
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    connect(&m_theme, &ThemeStore::appearanceChanged, this, &SlashCommandMenu::rebuild);
    hide();
}

void SlashCommandMenu::present(bool shown)
{
    // Repeated calls with the same value stop here, so typing on while the menu is open does not
    // start the fade again.
    if (!assignIfChanged(m_shown, shown))
        return;
    // A picture of the menu fades, never the menu itself: rows drawn through
    // a standing opacity effect come out black in a window that also holds
    // a web page (the window is then composed on the graphics card).
    if (shown)
        Transition::enter(m_later, this, Transition::Edge::none, FadeMilliseconds);
    else
        Transition::leave(m_later, this, Transition::Edge::none, FadeMilliseconds);
}

void SlashCommandMenu::setMatches(const QList<SlashSpec> &matches)
{
    if (!assignIfChanged(m_matches, matches))
        return;
    rebuild();
}

QList<QAbstractButton *> SlashCommandMenu::rows() const
{
    // Rows and dividers are children of the same content widget, so the object name tells them
    // apart. Renaming slashRow would also break the style sheet set in rebuild.
    return m_content->findChildren<QAbstractButton *>(QStringLiteral("slashRow"), Qt::FindDirectChildrenOnly);
}

int SlashCommandMenu::dividerCount() const
{
    return int(m_content->findChildren<QFrame *>(QStringLiteral("slashDivider"), Qt::FindDirectChildrenOnly).size());
}

void SlashCommandMenu::rebuild()
{
    // Everything goes, the stretch at the end included, since each rebuild adds its own.
    clearLayout(m_stack);
    const Palette palette = m_theme.palette();
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        m_stack->addWidget(makeRow(m_matches[i]));
        // No divider after the last row: three matches give two dividers.
        if (i + 1 < m_matches.size()) {
            auto *divider = new QFrame(m_content);
            divider->setObjectName(QStringLiteral("slashDivider"));
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssRgba(themeColor(palette.accent, 0.12))));
            m_stack->addWidget(divider);
        }
    }
    m_stack->addStretch(1);
    // Three matches give 3 * 34 = 102. Seven would need 238, so the height stops at 210 and the
    // list scrolls. With no matches the height is 0.
    setFixedHeight(std::min(RowHeight * int(m_matches.size()), MaxHeight));
    // The rows and the content must stay transparent, or they would cover the surface painted in
    // paintEvent.
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; } QWidget#slashContent { background: "
                                 "transparent; } QPushButton#slashRow { background: transparent; border: none; }"));
    // The surface takes its colours from the theme while painting, so it needs a repaint of its
    // own when the theme changes.
    viewport()->update();
}

QWidget *SlashCommandMenu::makeRow(const SlashSpec &spec)
{
    const Palette palette = m_theme.palette();
    auto *row = new QPushButton(m_content);
    row->setObjectName(QStringLiteral("slashRow"));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only labels inside it, so a screen reader needs the name
    // given here.
    row->setAccessibleName(u'/' + spec.name);
    // One pixel less than RowHeight leaves room for the divider: 33 + 1 = 34 for each row, which
    // is what the height in rebuild counts on.
    row->setMinimumHeight(RowHeight - 1);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(8);

    auto *symbol = passiveLabel(row);
    symbol->setFixedWidth(16);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setPixmap(SymbolIcons::pixmap(SlashSpec::symbolName(spec.kind), themeColor(palette.accent, 0.7), 12,
                                          devicePixelRatioF()));
    auto *name = passiveLabel(row);
    QFont nameFont = m_theme.font(1.0);
    nameFont.setBold(true);
    name->setFont(nameFont);
    name->setText(u'/' + spec.name);
    // Plain text, here and for the summary, shows any markup characters as they are.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(cssRgba(themeColor(palette.accent))));
    auto *summary = passiveLabel(row);
    QFont captionFont = summary->font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.85);
    summary->setFont(captionFont);
    summary->setTextFormat(Qt::PlainText);
    summary->setText(spec.summary);
    summary->setMinimumWidth(0);
    // The summary's own width is ignored, so it takes what the symbol and name leave. A long one
    // is cut off instead of widening the row, which could not be scrolled sideways.
    summary->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    summary->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));

    line->addWidget(symbol);
    line->addWidget(name);
    line->addWidget(summary, 1);
    // The command is captured by value: the parameter refers into m_matches, which a later
    // setMatches replaces.
    connect(row, &QPushButton::clicked, this, [this, spec] { emit selected(spec); });
    return row;
}

void SlashCommandMenu::paintEvent(QPaintEvent *event)
{
    // A scroll area gets the paint events of its viewport here, so the painter must be opened on
    // the viewport and not on this widget. The rows are child widgets and are drawn afterwards, on
    // top.
    QScrollArea::paintEvent(event);
    const Palette palette = m_theme.palette();
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel of inset keeps the one-pixel outline from being cut at the edges.
    shape.addRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, themeColor(palette.surface));
    painter.setPen(QPen(themeColor(palette.accent, 0.25), 1));
    painter.drawPath(shape);
}
