/*
 * Catches a text view up with a log by comparing it with the text last shown.
 */
#include "devices-screen/LogMirror.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void mirrorLog(QPlainTextEdit &view, QString &shown, const QString &log)
{
    // With `shown` at "ab" and `log` at "abc", only "c" is inserted.
    if (!log.startsWith(shown)) {
        view.clear();
        shown.clear();
    }
    if (log.size() == shown.size())
        return;
    const QString added = log.mid(shown.size());
    shown = log;
    // A separate cursor writes the text, so the view does not scroll to follow it.
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    end.insertText(added);
}
