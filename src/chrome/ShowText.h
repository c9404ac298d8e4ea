#pragma once

class QLineEdit;
class QString;

// Shows the model's text in a field, leaving an equal text (and its cursor)
// alone: the field may be the one the user is typing in.
void showText(QLineEdit *field, const QString &text);
