/*
 * Sets up the read-only text sheet for a card's text, with wrapping, a title and object names.
 */
#include "conversation-screen/CardTextSheet.h"

CardTextSheet::CardTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent)
    : ReadOnlyTextSheet(text, theme, QPlainTextEdit::WidgetWidth, parent)
{
    setObjectName(QStringLiteral("cardTextSheet"));
    setWindowTitle(tr("The whole card"));
    textView()->setObjectName(QStringLiteral("cardText"));
}
