#include "workspace-screen/CommitMessageEdit.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

bool isReturn(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

bool isCommandReturn(const QKeyEvent *event)
{
    return isReturn(event) && (event->modifiers() & Qt::ControlModifier);
}

} // namespace

CommitMessageEdit::CommitMessageEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("commitMessage"));
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPlainTextEdit::textChanged, this, &CommitMessageEdit::fitHeight);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &CommitMessageEdit::fitHeight);
    fitHeight();
}

int CommitMessageEdit::heightForLines(int lines) const
{
    const int frame = 2 * frameWidth() + contentsMargins().top() + contentsMargins().bottom();
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + frame;
}

void CommitMessageEdit::fitHeight()
{
    // Wrapped lines count too: the document's layout knows them.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // An empty field shows its whole placeholder, wrapped as it is painted.
    if (document()->isEmpty() && !placeholderText().isEmpty()) {
        const int width = std::max(1, viewport()->width() - int(2 * document()->documentMargin()));
        const QRect wrapped
            = fontMetrics().boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, placeholderText());
        lines = std::max(lines, wrapped.height() / std::max(1, fontMetrics().lineSpacing()));
    }
    setFixedHeight(heightForLines(std::clamp(lines, 1, MaxLines)));
}

void CommitMessageEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

QSize CommitMessageEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), height()};
}

QSize CommitMessageEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), heightForLines(1)};
}

bool CommitMessageEdit::event(QEvent *event)
{
    // Leaves Ctrl+Return to the Commit shortcut instead of taking it as text.
    if (event->type() == QEvent::ShortcutOverride && isCommandReturn(static_cast<QKeyEvent *>(event))) {
        event->ignore();
        return false;
    }
    return QPlainTextEdit::event(event);
}

void CommitMessageEdit::keyPressEvent(QKeyEvent *event)
{
    if (isCommandReturn(event)) {
        event->ignore();
        return;
    }
    if (isReturn(event) && !(event->modifiers() & Qt::ShiftModifier)) {
        emit submitted();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
