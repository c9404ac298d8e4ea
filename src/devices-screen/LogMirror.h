#pragma once

#include <QString>

class QPlainTextEdit;

// Brings `view` up to `log`, a model's log that grows by appending: only the
// new text is added (the view is never reset for it); a log that started
// anew replaces the view's text. `shown` is what the view holds.
void mirrorLog(QPlainTextEdit &view, QString &shown, const QString &log);
