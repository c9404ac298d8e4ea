/*
 * Shows a symbol as a centred pixmap in a fixed square, rendered for the device pixel ratio at the
 * time of the call.
 */
#include "devices-screen/SymbolLabel.h"

#include "chrome/SymbolIcons.h"

SymbolLabel::SymbolLabel(int size, QWidget *parent)
    : QLabel(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
}

void SymbolLabel::setSymbol(const QString &name, const QColor &colour)
{
    m_symbol = name;
    m_colour = colour;
    setPixmap(SymbolIcons::pixmap(name, colour, m_size, devicePixelRatioF()));
}
