/*
 * Builds the labels, symbols and rows for the on-device pages. The text pieces all go through
 * text(), which sets the format, wrapping and scaled font. tinted() then overrides the colour, and
 * label() and factRow() pair the result with a symbol sized from its font.
 */
#include "ondevice-screen/EdgePageStyle.h"

#include "chrome/SymbolIcons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace EdgePageStyle {

namespace {

void scaleFont(QWidget *widget, double scale)
{
    // The scale applies to the font the widget has now, so a second call compounds: 10 points at
    // 0.85 gives 8.5, then 7.225.
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    widget->setFont(font);
}

} // namespace

QColor secondary(const QWidget *widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

QColor accent(const QWidget *widget)
{
    return widget->palette().color(QPalette::Link);
}

QLabel *text(const QString &content, double scale, QPalette::ColorRole role, QWidget *parent)
{
    auto *label = new QLabel(content, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(role);
    scaleFont(label, scale);
    return label;
}

// The colour is written into the label's own palette, so it stays when the theme changes, while
// text() names a role that follows the theme.
QLabel *tinted(const QString &content, double scale, const QColor &colour, QWidget *parent)
{
    QLabel *label = text(content, scale, QPalette::WindowText, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
    return label;
}

QLabel *symbol(const QString &name, const QColor &colour, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The colour is baked into the pixmap, so a new theme needs a new symbol.
    label->setPixmap(SymbolIcons::pixmap(name, colour, size, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QWidget *label(const QString &symbolName, const QString &content, const QColor &colour, double scale, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(6);
    QLabel *words = tinted(content, scale, colour, row);
    // The icon is 0.9 of a text line, so 20 pixels give 18, and top alignment keeps it beside the
    // first line when the words wrap.
    const int size = qRound(words->fontMetrics().height() * 0.9);
    box->addWidget(symbol(symbolName, colour, size, row), 0, Qt::AlignTop);
    box->addWidget(words, 1);
    return row;
}

QWidget *factRow(const QString &symbolName, const QString &labelText, const QString &value, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *box = new QHBoxLayout(row);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(8);
    QLabel *name = text(labelText, Caption, QPalette::PlaceholderText, row);
    name->setWordWrap(false);
    box->addWidget(symbol(symbolName, secondary(row), name->fontMetrics().height(), row));
    box->addWidget(name);
    box->addStretch(1);
    QLabel *figure = text(value, Caption, QPalette::Text, row);
    figure->setObjectName(QStringLiteral("factValue"));
    figure->setWordWrap(false);
    box->addWidget(figure);
    return row;
}

} // namespace EdgePageStyle
