#include "chrome/ShowText.h"

#include <QLineEdit>

void showText(QLineEdit *field, const QString &text)
{
    if (field->text() != text)
        field->setText(text);
}
