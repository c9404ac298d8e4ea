/*
 * Fixes wrapping to off for the base sheet and gives the dialog its title and object names.
 */
#include "conversation-screen/RequestTextSheet.h"

RequestTextSheet::RequestTextSheet(const QString &text, const ThemeStore &theme, QWidget *parent)
    : ReadOnlyTextSheet(text, theme, QPlainTextEdit::NoWrap, parent)
{
    setObjectName(QStringLiteral("requestTextSheet"));
    setWindowTitle(tr("The whole request"));
    textView()->setObjectName(QStringLiteral("requestText"));
}
